// Reading and deleting the cookies of a URL for the application's getCookie and removeCookie,
// on the engine's cookie manager.
//
// The manager answers asynchronously, so a waiting getCookie is answered from the manager's
// callback: the text is filed under the call's own reply key and only then is the caller
// released. Cookies that come late can therefore never land in front of the next call's
// answer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/common/protocol/app_protocol.h"

namespace duvo3 {

inline constexpr const char* kCookieDatabaseFileName = "cookies.sqlite";

// "a=1;b=2": the pairs in the order given, joined without blanks.
std::string JoinCookiePairs(const std::vector<std::pair<std::string, std::string>>& cookies);

// Whether a deletion for the URL's host and cookie name takes a cookie: with a name, every
// cookie of that name that the host may see (host and domain cookies); without, only the
// host's own cookies (not domain cookies), whatever their path.
bool CookieMatchesDeletion(const std::string& urlHost, const std::string& name,
                           const std::string& cookieDomain, const std::string& cookieName);

// Keeps the cookies between runs in an SQLite file in the cache folder.
void EnablePersistentCookies(const std::string& cacheFolder);

// Starts reading every cookie of the URL, HTTP-only ones included. When they are in, their
// text (JoinCookiePairs) is filed as the answer to call `sequence` of the browser
// (FileCallAnswer) when it is not empty, and a waiting call (sequence not 0) is released.
void CollectUrlCookies(const std::string& url, int browserId, std::uint64_t sequence);

// An empty URL deletes every cookie; otherwise see CookieMatchesDeletion. Not waited for.
void DeleteUrlCookies(const std::string& url, const std::string& name);

}  // namespace duvo3
