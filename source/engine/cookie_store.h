// The cookies of an engine context: read for a URL, stored, deleted by a rule, kept in a file
// between runs. The forms without a manager or a context kind work on the application's
// context; the others on the cookie manager given or on the context of that kind. The engine
// answers asynchronously, on the main loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/web_context.h"

namespace duvo3 {

struct EngineCookie {
  std::string name;
  std::string value;
  std::string domain;
  // Sent with requests only: a page's script does not see it (document.cookie).
  bool httpOnly = false;
};

using CookiesRead = std::function<void(const std::vector<EngineCookie>& cookies)>;
using CookieAdded = std::function<void(bool added)>;

// The cookie manager of the context of that kind; null without that context.
WebKitCookieManager* ContextCookieManager(ContextKind kind = ContextKind::kApplication);

// Keeps the cookies of the context in an SQLite file at `path` (its folder is made). False
// without that context.
bool KeepCookiesInFile(const std::string& path, ContextKind kind = ContextKind::kApplication);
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
// Whether a document of `origin` and `url` are of one site (scheme and registrable domain;
// a host without one, an address or "localhost", is its own site).
bool SameSite(const std::string& origin, const std::string& url);
// The Cookie header that the context's own request of `url` by a document of `origin` would
// carry ("" when none): every cookie the URL gets, but those kept to their own site (SameSite
// Lax or Strict) only when `origin` is of the URL's site. `done` is called once, also when the
// engine fails. False without a manager; `done` is then never called.
bool ReadRequestCookieHeader(WebKitCookieManager* manager, const std::string& url,
                             const std::string& origin, std::function<void(std::string)> done);
// Stores the cookies that the Set-Cookie headers `setCookies` of a response of `url` make, as
// the context's own request would; `done` is called once after the engine took them all (at
// once when there are none).
void StoreResponseCookies(WebKitCookieManager* manager, const std::string& url,
                          const std::vector<std::string>& setCookies, std::function<void()> done);
// Reads every cookie and deletes those `matches` takes. False without a context.
bool DeleteCookiesWhere(std::function<bool(const EngineCookie&)> matches);
// Deletes every cookie. False without a context.
bool ClearCookies();

}  // namespace duvo3
