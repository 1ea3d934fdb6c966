/*
 * Drives the engine's cookie store for the application's cookie calls: reading a URL's cookies,
 * deleting them by host and name, and keeping them in a file. CollectUrlCookies starts an
 * asynchronous read whose callback joins the cookies with JoinCookiePairs, files them through
 * FileCookies and then releases the waiting caller. DeleteUrlCookies takes the URL's host with
 * UrlHost and filters the store with CookieMatchesDeletion.
 */
#include "host/browser/cookies.h"

#include <glib.h>

#include "engine/cookie_store.h"
#include "lib/base/callback_guard.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"

namespace duvo3 {

namespace {

// An empty cookie list files nothing, so the caller finds no answer rather than an empty one; the
// reply key is the application name followed by kGetCookieMessage.
void FileCookies(const std::vector<EngineCookie>& cookies, int browserId, std::uint64_t sequence) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const EngineCookie& cookie : cookies) pairs.emplace_back(cookie.name, cookie.value);
  const std::string text = JoinCookiePairs(pairs);
  if (!text.empty()) {
    FileCallAnswer(browserId, sequence, ProcessSettings().app_name + kGetCookieMessage, text);
  }
}

// Empty when the URL does not parse or carries no host, which DeleteUrlCookies takes as nothing to
// delete.
std::string UrlHost(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return {};
  const char* host = g_uri_get_host(uri);
  std::string text = host ? host : "";
  g_uri_unref(uri);
  return text;
}

}  // namespace

std::string JoinCookiePairs(const std::vector<std::pair<std::string, std::string>>& cookies) {
  std::string text;
  for (const auto& [name, value] : cookies) {
    // The separator goes before every pair but the first: (a,1),(b,2) gives "a=1;b=2".
    if (!text.empty()) text += ";";
    text += name + "=" + value;
  }
  return text;
}

bool CookieMatchesDeletion(const std::string& urlHost, const std::string& name,
                           const std::string& cookieDomain, const std::string& cookieName) {
  // With no host nothing matches, so a deletion can never reach every cookie through this test.
  if (urlHost.empty()) return false;
  // Without a name, the domain must equal the host exactly, ignoring case, so ".example.com" is
  // not taken for host "example.com".
  if (name.empty()) return g_ascii_strcasecmp(cookieDomain.c_str(), urlHost.c_str()) == 0;
  if (cookieName != name) return false;
  if (g_ascii_strcasecmp(cookieDomain.c_str(), urlHost.c_str()) == 0) return true;
  // A domain cookie (".example.com") reaches the domain itself and every host below it.
  if (cookieDomain.empty() || cookieDomain[0] != '.') return false;
  const std::string bare = cookieDomain.substr(1);
  if (g_ascii_strcasecmp(bare.c_str(), urlHost.c_str()) == 0) return true;
  // Host "a.example.com" (13 chars) and ".example.com" (12 chars): the host's last 12 chars match.
  // "xexample.com" is no longer than the domain, so it fails here and fails the bare check above.
  return urlHost.size() > cookieDomain.size() &&
         g_ascii_strcasecmp(urlHost.c_str() + urlHost.size() - cookieDomain.size(),
                            cookieDomain.c_str()) == 0;
}

void EnablePersistentCookies(const std::string& cacheFolder) {
  if (cacheFolder.empty()) return;
  std::string folder = cacheFolder;
  // "/cache" and "/cache/" both give "/cache/cookies.sqlite"; the empty check above keeps back()
  // off an empty string.
  if (folder.back() != '/') folder += '/';
  KeepCookiesInFile(folder + kCookieDatabaseFileName);
}

void CollectUrlCookies(const std::string& url, int browserId, std::uint64_t sequence) {
  const bool started = ReadUrlCookies(url, [browserId, sequence](
                                               const std::vector<EngineCookie>& cookies) {
    GuardCallback("GetCookie", [&] { FileCookies(cookies, browserId, sequence); });
    // Released whatever happened: the caller then reads what is there (possibly nothing)
    // instead of waiting out its time-out.
    if (sequence != 0) ReleaseCallSemaphore(browserId, sequence);
  });
  // A read that did not start releases a waiting caller at once; sequence 0 marks a call nobody
  // waits for.
  if (!started && sequence != 0) ReleaseCallSemaphore(browserId, sequence);
}

void DeleteUrlCookies(const std::string& url, const std::string& name) {
  if (url.empty()) {
    ClearCookies();
    return;
  }
  // A URL without a host deletes nothing, unlike an empty URL, which clears everything.
  const std::string host = UrlHost(url);
  if (host.empty()) return;
  DeleteCookiesWhere([host, name](const EngineCookie& cookie) {
    return CookieMatchesDeletion(host, name, cookie.domain, cookie.name);
  });
}

}  // namespace duvo3
