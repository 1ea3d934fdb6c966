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
  CookieList(const CookieList&) = delete;
  CookieList& operator=(const CookieList&) = delete;
  GList* list;
};

EngineCookie CookieOf(SoupCookie* cookie) {
  auto text = [](const char* value) { return value != nullptr ? std::string(value) : std::string(); };
  return {text(soup_cookie_get_name(cookie)), text(soup_cookie_get_value(cookie)),
          text(soup_cookie_get_domain(cookie)), soup_cookie_get_http_only(cookie) != FALSE};
}

void OnUrlCookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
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
  ~CookieRef() {
    if (cookie != nullptr) soup_cookie_free(cookie);
  }
  CookieRef(const CookieRef&) = delete;
  CookieRef& operator=(const CookieRef&) = delete;
  SoupCookie* cookie;
};

using CookieRule = std::function<bool(const EngineCookie&)>;

void OnAllCookiesForDeletion(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CookieRule> matches(static_cast<CookieRule*>(data));
  GuardCallback("DeleteCookiesWhere", [&] {
    auto* manager = WEBKIT_COOKIE_MANAGER(source);
    CookieList cookies(webkit_cookie_manager_get_all_cookies_finish(manager, result, nullptr));
    for (GList* item = cookies.list; item != nullptr; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if ((*matches)(CookieOf(cookie))) {
        webkit_cookie_manager_delete_cookie(manager, cookie, nullptr, nullptr, nullptr);
      }
    }
  });
}

}  // namespace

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
  g_mkdir_with_parents(folder.get(), 0700);
  webkit_cookie_manager_set_persistent_storage(manager, path.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return true;
}

bool ReadUrlCookies(const std::string& url, CookiesRead done) {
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
  webkit_cookie_manager_get_all_cookies(manager, nullptr, OnAllCookiesForDeletion,
                                        new CookieRule(std::move(matches)));
  return true;
}

bool ClearCookies() {
  if (ContextCookieManager() == nullptr) return false;
  webkit_website_data_manager_clear(webkit_web_context_get_website_data_manager(WebContext::Get()),
                                    WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, nullptr, nullptr);
  return true;
}

}  // namespace duvo3
