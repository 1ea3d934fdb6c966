// The cookies of an engine context: read for a URL, added, deleted by a rule, kept in a file
// between runs. The forms without a manager work on the application's context; the others on
// the cookie manager given (another context's). The engine answers asynchronously, on the
// main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace duvo3 {

struct EngineCookie {
  std::string name;
  std::string value;
  std::string domain;
};

using CookiesRead = std::function<void(const std::vector<EngineCookie>& cookies)>;
using CookieAdded = std::function<void(bool added)>;

// Keeps the cookies in an SQLite file at `path` (its folder is made). False without a context.
bool KeepCookiesInFile(const std::string& path);
// Reads every cookie the URL gets, HTTP-only ones included, and hands them to `done`, which
// is called once also when the engine fails (with none). False without a context; `done` is
// then never called.
bool ReadUrlCookies(const std::string& url, CookiesRead done);
bool ReadUrlCookies(WebKitCookieManager* manager, const std::string& url, CookiesRead done);
// Stores the cookie that `data` ("name=value; attributes", as a Set-Cookie header) makes for
// the URL, whatever page is shown: the store's third-party rule does not apply to it. `done`
// is called once with whether the store took it. False, and `done` never called, without a
// manager or when `data` makes no cookie for the URL (e.g. a domain the URL is not in).
bool AddUrlCookie(WebKitCookieManager* manager, const std::string& url, const std::string& data,
                  CookieAdded done);
// Reads every cookie and deletes those `matches` takes. False without a context.
bool DeleteCookiesWhere(std::function<bool(const EngineCookie&)> matches);
// Deletes every cookie. False without a context.
bool ClearCookies();

}  // namespace duvo3
