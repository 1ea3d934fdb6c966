/*
 * Wraps a context's WebKit cookie manager in calls whose results arrive asynchronously through the
 * On... callbacks. Each call puts its callback state on the heap and passes it as user data. The
 * matching callback takes ownership of that state and frees it. CookieList and CookieRef own
 * libsoup cookies and free them. Two functions mirror the engine's own requests.
 * ReadRequestCookieHeader holds back Lax and Strict cookies unless the origin and the URL share a
 * site. StoreResponseCookies parses Set-Cookie headers against the URL and calls done only after
 * every add has been answered.
 */
#include "engine/cookie_store.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "engine/web_context.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

// A list of cookies the engine handed over, freed with its cookies.
struct CookieList {
  explicit CookieList(GList* list) : list(list) {}
  ~CookieList() { g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free)); }
  // Not copyable, so the list and its cookies are freed exactly once. A null list, from a failed
  // read, frees nothing.
  CookieList(const CookieList&) = delete;
  CookieList& operator=(const CookieList&) = delete;
  GList* list;
};

EngineCookie CookieOf(SoupCookie* cookie) {
  // A null name, value or domain becomes an empty string instead of a std::string built from null.
  auto text = [](const char* value) { return value != nullptr ? std::string(value) : std::string(); };
  return {text(soup_cookie_get_name(cookie)), text(soup_cookie_get_value(cookie)),
          text(soup_cookie_get_domain(cookie)), soup_cookie_get_http_only(cookie) != FALSE};
}

void OnUrlCookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
  // Ownership is taken before the guard, so the callback is freed even when the guard catches a
  // throw from it.
  std::unique_ptr<CookiesRead> done(static_cast<CookiesRead*>(data));
  GuardCallback("ReadUrlCookies", [&] {
    CookieList cookies(
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr));
    std::vector<EngineCookie> read;
    for (GList* item = cookies.list; item != nullptr; item = item->next) {
      read.push_back(CookieOf(static_cast<SoupCookie*>(item->data)));
    }
    (*done)(read);
  });
}

void OnCookieAdded(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CookieAdded> done(static_cast<CookieAdded*>(data));
  GuardCallback("AddUrlCookie", [&] {
    const bool added =
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    (*done)(added);
  });
}

// A cookie the engine handed over or that we made, freed with it.
struct CookieRef {
  explicit CookieRef(SoupCookie* cookie) : cookie(cookie) {}
  // A null cookie is allowed, as a failed parse leaves it.
  ~CookieRef() {
    if (cookie != nullptr) soup_cookie_free(cookie);
  }
  CookieRef(const CookieRef&) = delete;
  CookieRef& operator=(const CookieRef&) = delete;
  SoupCookie* cookie;
};

using CookieRule = std::function<bool(const EngineCookie&)>;

void OnAllCookiesForDeletion(GObject* source, GAsyncResult* result, gpointer data) {
  // The rule lives until every cookie has been checked, then is freed with this pointer.
  std::unique_ptr<CookieRule> matches(static_cast<CookieRule*>(data));
  GuardCallback("DeleteCookiesWhere", [&] {
    auto* manager = WEBKIT_COOKIE_MANAGER(source);
    CookieList cookies(webkit_cookie_manager_get_all_cookies_finish(manager, result, nullptr));
    for (GList* item = cookies.list; item != nullptr; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if ((*matches)(CookieOf(cookie))) {
        // Each deletion goes without a callback, so nobody learns whether it took.
        webkit_cookie_manager_delete_cookie(manager, cookie, nullptr, nullptr, nullptr);
      }
    }
  });
}

// The registrable domain of the URL's host, or the host itself when it has none.
std::string SiteOf(const std::string& url) {
  GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // An unparsable URL gives an empty site, which SameSite never counts as a match.
  if (parsed == nullptr) return {};
  std::string host = g_uri_get_host(parsed) != nullptr ? g_uri_get_host(parsed) : "";
  g_uri_unref(parsed);
  const char* base = host.empty() ? nullptr : soup_tld_get_base_domain(host.c_str(), nullptr);
  if (base != nullptr) return base;
  GCharPtr lower(g_ascii_strdown(host.c_str(), -1));
  return lower.get();
}

struct HeaderRead {
  // Decided when the read is asked, from the origin and URL of that request.
  bool sameSite;
  std::function<void(std::string)> done;
};

void OnRequestCookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<HeaderRead> read(static_cast<HeaderRead*>(data));
  // Declared outside the first guard, so done still gets "" when building the header fails.
  std::string header;
  GuardCallback("ReadRequestCookieHeader", [&] {
    CookieList cookies(
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr));
    GSList* sent = nullptr;
    for (GList* item = cookies.list; item != nullptr; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      const SoupSameSitePolicy policy = soup_cookie_get_same_site_policy(cookie);
      // SameSite=None cookies always go; Lax and Strict cookies go only for a same-site origin.
      if (read->sameSite || policy == SOUP_SAME_SITE_POLICY_NONE) sent = g_slist_append(sent, cookie);
    }
    if (sent != nullptr) {
      // The list only borrows cookies owned by `cookies`, so g_slist_free frees its nodes and not
      // the cookies.
      GCharPtr text(soup_cookies_to_cookie_header(sent));
      if (text) header = text.get();
      g_slist_free(sent);
    }
  });
  // A separate guard, so done runs once even when the first guard caught a throw.
  GuardCallback("ReadRequestCookieHeader", [&] { read->done(header); });
}

// What is left to store of one response's cookies.
struct CookiesStored {
  // Counts the adds not answered yet. It is shared by all of them.
  int left;
  std::function<void()> done;
};

void OnResponseCookieAdded(GObject* source, GAsyncResult* result, gpointer data) {
  auto* stored = static_cast<CookiesStored*>(data);
  // Each add's result is ignored; only the count matters.
  webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
  // With three headers, the answers take left from 3 to 2, 1 and 0, and only the third calls done
  // and frees the state.
  if (--stored->left > 0) return;
  std::unique_ptr<CookiesStored> last(stored);
  GuardCallback("StoreResponseCookies", [&] { last->done(); });
}

}  // namespace

bool SameSite(const std::string& origin, const std::string& url) {
  const std::string site = SiteOf(url);
  return !site.empty() && site == SiteOf(origin);
}

bool ReadRequestCookieHeader(WebKitCookieManager* manager, const std::string& url,
                             const std::string& origin, std::function<void(std::string)> done) {
  if (manager == nullptr) return false;
  webkit_cookie_manager_get_cookies(manager, url.c_str(), nullptr, OnRequestCookiesRead,
                                    new HeaderRead{SameSite(origin, url), std::move(done)});
  return true;
}

void StoreResponseCookies(WebKitCookieManager* manager, const std::string& url,
                          const std::vector<std::string>& setCookies, std::function<void()> done) {
  // Without a manager, nothing is parsed, so done is called at once.
  GUri* target = manager != nullptr ? g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr) : nullptr;
  std::vector<SoupCookie*> cookies;
  if (target != nullptr) {
    for (const std::string& header : setCookies) {
      // The URL fills in the domain and path a header leaves out, and refuses a domain it is
      // not in.
      if (SoupCookie* cookie = soup_cookie_parse(header.c_str(), target)) cookies.push_back(cookie);
    }
    g_uri_unref(target);
  }
  if (cookies.empty()) {
    done();
    return;
  }
  // The count is set to the total before any add is started, so no early answer can reach zero
  // first.
  auto* stored = new CookiesStored{static_cast<int>(cookies.size()), std::move(done)};
  for (SoupCookie* cookie : cookies) {
    webkit_cookie_manager_add_cookie(manager, cookie, nullptr, OnResponseCookieAdded, stored);
    soup_cookie_free(cookie);
  }
}

WebKitCookieManager* ContextCookieManager(ContextKind kind) {
  WebKitWebContext* context = WebContext::Get(kind);
  if (context == nullptr) return nullptr;
  return webkit_website_data_manager_get_cookie_manager(
      webkit_web_context_get_website_data_manager(context));
}

bool KeepCookiesInFile(const std::string& path, ContextKind kind) {
  WebKitCookieManager* manager = ContextCookieManager(kind);
  if (manager == nullptr) return false;
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  // The folder is made readable by its owner only.
  g_mkdir_with_parents(folder.get(), 0700);
  webkit_cookie_manager_set_persistent_storage(manager, path.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return true;
}

bool ReadUrlCookies(const std::string& url, CookiesRead done) {
  // Uses the application context's manager, which is null before that context exists.
  return ReadUrlCookies(ContextCookieManager(), url, std::move(done));
}

bool ReadUrlCookies(WebKitCookieManager* manager, const std::string& url, CookiesRead done) {
  if (manager == nullptr) return false;
  webkit_cookie_manager_get_cookies(manager, url.c_str(), nullptr, OnUrlCookiesRead,
                                    new CookiesRead(std::move(done)));
  return true;
}

bool AddUrlCookie(WebKitCookieManager* manager, const std::string& url, const std::string& data,
                  CookieAdded done) {
  if (manager == nullptr) return false;
  GUri* origin = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // An unparsable URL returns false before any cookie is made, and done is never called.
  if (origin == nullptr) return false;
  // The URL fills in the domain and path the data leaves out, and refuses a domain it is not in.
  CookieRef cookie(soup_cookie_parse(data.c_str(), origin));
  g_uri_unref(origin);
  if (cookie.cookie == nullptr) return false;
  webkit_cookie_manager_add_cookie(manager, cookie.cookie, nullptr, OnCookieAdded,
                                   new CookieAdded(std::move(done)));
  return true;
}

bool DeleteCookiesWhere(std::function<bool(const EngineCookie&)> matches) {
  WebKitCookieManager* manager = ContextCookieManager();
  if (manager == nullptr) return false;
  // The rule is moved to the heap for the callback, which owns and frees it.
  webkit_cookie_manager_get_all_cookies(manager, nullptr, OnAllCookiesForDeletion,
                                        new CookieRule(std::move(matches)));
  return true;
}

bool ClearCookies() {
  if (ContextCookieManager() == nullptr) return false;
  // A timespan of 0 clears cookies of every age. No callback follows, so completion is not
  // reported.
  webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(WebContext::Get()),
                                    WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace duvo3
