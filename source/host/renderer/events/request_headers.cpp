#include "host/renderer/events/request_headers.h"

#include "lib/base/callback_guard.h"

#include <cstring>
#include <exception>
#include <map>

#include "host/common/app_settings.h"
#include "host/common/cross_origin_whitelist.h"
#include "host/common/header_map_soup.h"
#include "host/common/shared_state.h"
#include "host/common/trusted_origins.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/script_reads.h"
#include "host/renderer/web_extension.h"
#include "host/common/browser_types.h"

namespace duvo3 {

namespace {

std::map<std::string, OwnerHeaderSource>& OwnerSources() {
  static std::map<std::string, OwnerHeaderSource> sources;
  return sources;
}

}  // namespace

Json::Value OwnerExtraHeaders(int pageId) {
  std::optional<BrowserIdentity> identity = PageIdentity(pageId);
  if (!identity) return Json::Value();
  if (identity->type == kBrowserTypeApp) {
    AppObject* app = AppObjectInstance();
    return app != nullptr ? app->extraHeaders() : Json::Value();
  }
  auto source = OwnerSources().find(identity->type);
  return source != OwnerSources().end() && source->second ? source->second(*identity) : Json::Value();
}

void SetOwnerHeaderSource(const std::string& browserType, OwnerHeaderSource source) {
  OwnerSources()[browserType] = std::move(source);
}

namespace {

ExtraHeaderSource& Source() {
  static ExtraHeaderSource source = OwnerExtraHeaders;
  return source;
}

// Whether `list`, an Access-Control-Request-Headers value, names `name`.
bool ListsHeader(const char* list, const char* name) {
  if (list == nullptr) return false;
  gchar** names = g_strsplit(list, ",", -1);
  bool listed = false;
  for (gchar** each = names; *each != nullptr && !listed; ++each) {
    listed = g_ascii_strcasecmp(g_strstrip(*each), name) == 0;
  }
  g_strfreev(names);
  return listed;
}

// A script's cross-origin read of a target that the white list names for the reader's origin
// goes to the host, which fetches it and answers for the entries' source origins alone
// (host/common/cross_origin_whitelist.h). The read is known by the token its document's own
// fetch or XMLHttpRequest gave it (host/renderer/script_reads.h), the engine's
// preflight ahead of it by naming the token's header; a form, link, frame or window never
// carries one and goes to its target as the engine's own load, whatever else it carries.
void RouteWhitelistedRead(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  if (headers == nullptr) return;
  const char* given = soup_message_headers_get_one(headers, kCrossOriginReadHeader);
  const std::string token = given != nullptr ? given : "";
  soup_message_headers_remove(headers, kCrossOriginReadHeader);
  soup_message_headers_remove(headers, kCrossOriginMarkHeader);
  // The credentials mode goes with a routed read alone, for the host to read.
  const char* mode = soup_message_headers_get_one(headers, kCrossOriginCredentialsHeader);
  const std::string credentials = mode != nullptr ? mode : "";
  soup_message_headers_remove(headers, kCrossOriginCredentialsHeader);
  const char* uri = webkit_uri_request_get_uri(request);
  const char* origin = soup_message_headers_get_one(headers, "Origin");
  if (!CarriesExtraHeaders(uri) || origin == nullptr || CrossOriginRouteMark().empty()) return;
  const char* method = webkit_uri_request_get_http_method(request);
  const bool preflight =
      g_strcmp0(method, "OPTIONS") == 0 &&
      soup_message_headers_get_one(headers, "Access-Control-Request-Method") != nullptr &&
      ListsHeader(soup_message_headers_get_one(headers, "Access-Control-Request-Headers"),
                  kCrossOriginReadHeader);
  if (!preflight && !TakeReadToken(token, origin)) return;
  if (!ListAdmitsRead(origin, uri)) return;
  soup_message_headers_replace(headers, kCrossOriginMarkHeader, CrossOriginRouteMark().c_str());
  if (!credentials.empty()) {
    soup_message_headers_replace(headers, kCrossOriginCredentialsHeader, credentials.c_str());
  }
  webkit_uri_request_set_uri(request, CrossOriginRouteUri(ProcessSettings().app_id, uri).c_str());
}

gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                       gpointer) {
  // A request goes on without the headers rather than not at all.
  GuardCallback("OnSendRequest", [&] {
    if (!CarriesExtraHeaders(webkit_uri_request_get_uri(request)) || !Source()) return;
    const Json::Value headers = Source()(static_cast<int>(webkit_web_page_get_id(page)));
    SoupMessageHeaders* target = webkit_uri_request_get_http_headers(request);
    if (headers.isObject() && !headers.empty() && target != nullptr) {
      ApplyExtraHeaders(headers, target);
    }
  });
  // Routed with the headers: the host passes them on. A read that cannot be routed goes on
  // as it is, and the target's own answer decides.
  GuardCallback("RouteWhitelistedRead", [&] { RouteWhitelistedRead(request); });
  return FALSE;  // never stops the request
}

}  // namespace

bool CarriesExtraHeaders(const char* uri) {
  return uri != nullptr &&
         (g_ascii_strncasecmp(uri, "http://", 7) == 0 || g_ascii_strncasecmp(uri, "https://", 8) == 0);
}

void AddExtraHeadersToRequests(WebKitWebPage* page) {
  if (page != nullptr) g_signal_connect(page, "send-request", G_CALLBACK(OnSendRequest), nullptr);
}

void SetExtraHeaderSource(ExtraHeaderSource source) { Source() = std::move(source); }

}  // namespace duvo3
