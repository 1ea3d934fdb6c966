#include "host/browser/cookies.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <exception>

#include "engine/web_context.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "lib/base/app_values.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

inline constexpr const char* kCookieErrorPrefix = "[Cookie Error]:";

WebKitCookieManager* CookieManager() {
  WebKitWebContext* context = WebContext::Get();
  if (context == nullptr) return nullptr;
  return webkit_website_data_manager_get_cookie_manager(
      webkit_web_context_get_website_data_manager(context));
}

struct PendingCookieRead {
  int browserId;
  std::uint64_t sequence;
};

void FileCookies(GList* cookies, const PendingCookieRead& pending) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (GList* item = cookies; item != nullptr; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    pairs.emplace_back(soup_cookie_get_name(cookie), soup_cookie_get_value(cookie));
  }
  const std::string text = JoinCookiePairs(pairs);
  if (!text.empty()) {
    Json::Value answer(Json::objectValue);
    answer["data"] = text;
    ReplyStorePut(ReplyKey(AppName() + kGetCookieMessage, pending.browserId, pending.sequence),
                  answer);
  }
}

void OnCookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCookieRead> pending(static_cast<PendingCookieRead*>(data));
  GList* cookies = nullptr;
  try {
    cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result,
                                                       nullptr);
    FileCookies(cookies, *pending);
  } catch (const std::exception& error) {
    WriteHostLog(std::string(kCookieErrorPrefix) + error.what());
  } catch (...) {
    WriteHostLog(std::string(kCookieErrorPrefix) + "Error!");
  }
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  // Released whatever happened: the caller then reads what is there (possibly nothing)
  // instead of waiting out its time-out.
  if (pending->sequence != 0) ReleaseCallSemaphore(pending->browserId, pending->sequence);
}

std::string UrlHost(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return {};
  const char* host = g_uri_get_host(uri);
  std::string text = host ? host : "";
  g_uri_unref(uri);
  return text;
}

struct PendingDeletion {
  std::string host;
  std::string name;
};

void OnAllCookiesForDeletion(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingDeletion> pending(static_cast<PendingDeletion*>(data));
  auto* manager = WEBKIT_COOKIE_MANAGER(source);
  GList* cookies = webkit_cookie_manager_get_all_cookies_finish(manager, result, nullptr);
  try {
    for (GList* item = cookies; item != nullptr; item = item->next) {
      auto* cookie = static_cast<SoupCookie*>(item->data);
      if (CookieMatchesDeletion(pending->host, pending->name, soup_cookie_get_domain(cookie),
                                soup_cookie_get_name(cookie))) {
        webkit_cookie_manager_delete_cookie(manager, cookie, nullptr, nullptr, nullptr);
      }
    }
  } catch (...) {
    WriteHostLog(std::string(kCookieErrorPrefix) + "Error!");
  }
  g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

}  // namespace

std::string JoinCookiePairs(const std::vector<std::pair<std::string, std::string>>& cookies) {
  std::string text;
  for (const auto& [name, value] : cookies) {
    if (!text.empty()) text += ";";
    text += name + "=" + value;
  }
  return text;
}

bool CookieMatchesDeletion(const std::string& urlHost, const std::string& name,
                           const std::string& cookieDomain, const std::string& cookieName) {
  if (urlHost.empty()) return false;
  if (name.empty()) return g_ascii_strcasecmp(cookieDomain.c_str(), urlHost.c_str()) == 0;
  if (cookieName != name) return false;
  if (g_ascii_strcasecmp(cookieDomain.c_str(), urlHost.c_str()) == 0) return true;
  // A domain cookie (".example.com") reaches the domain itself and every host below it.
  if (cookieDomain.empty() || cookieDomain[0] != '.') return false;
  const std::string bare = cookieDomain.substr(1);
  if (g_ascii_strcasecmp(bare.c_str(), urlHost.c_str()) == 0) return true;
  return urlHost.size() > cookieDomain.size() &&
         g_ascii_strcasecmp(urlHost.c_str() + urlHost.size() - cookieDomain.size(),
                            cookieDomain.c_str()) == 0;
}

void EnablePersistentCookies(const std::string& cacheFolder) {
  WebKitCookieManager* manager = CookieManager();
  if (manager == nullptr || cacheFolder.empty()) return;
  std::string folder = cacheFolder;
  if (folder.back() != '/') folder += '/';
  g_mkdir_with_parents(folder.c_str(), 0700);
  webkit_cookie_manager_set_persistent_storage(manager,
                                               (folder + kCookieDatabaseFileName).c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

void CollectUrlCookies(const std::string& url, int browserId, std::uint64_t sequence) {
  WebKitCookieManager* manager = CookieManager();
  if (manager == nullptr) {
    if (sequence != 0) ReleaseCallSemaphore(browserId, sequence);
    return;
  }
  webkit_cookie_manager_get_cookies(manager, url.c_str(), nullptr, OnCookiesRead,
                                    new PendingCookieRead{browserId, sequence});
}

void DeleteUrlCookies(const std::string& url, const std::string& name) {
  WebKitCookieManager* manager = CookieManager();
  if (manager == nullptr) return;
  if (url.empty()) {
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(WebContext::Get()), WEBKIT_WEBSITE_DATA_COOKIES,
        0, nullptr, nullptr, nullptr);
    return;
  }
  const std::string host = UrlHost(url);
  if (host.empty()) return;
  webkit_cookie_manager_get_all_cookies(manager, nullptr, OnAllCookiesForDeletion,
                                        new PendingDeletion{host, name});
}

}  // namespace duvo3
