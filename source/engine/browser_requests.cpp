// The engine's requests and responses as the host's records.
#include <optional>
#include <string>

#include "engine/browser.h"
#include "engine/browser_parts.h"

namespace duvo3 {

namespace {

// The engine's navigation types as the host's transition types (link, explicit, form
// submission, reload; back and forward add their qualifier to the link).
int TransitionType(WebKitNavigationType type) {
  // These are the host's transition codes: a back or forward navigation combines the link type
  // with the qualifier bit, so it yields 0 | 0x01000000 = 0x01000000. Any navigation type not
  // listed below, including one the engine reports as other, counts as explicit.
  constexpr int kLink = 0;
  constexpr int kExplicit = 1;
  constexpr int kFormSubmit = 7;
  constexpr int kReload = 8;
  constexpr int kForwardBack = 0x01000000;
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      return kLink;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      return kFormSubmit;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
      return kLink | kForwardBack;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
      return kReload;
    default:
      return kExplicit;
  }
}

// Keeps every header in the order the iterator yields it, with repeated names as separate entries.
// Null names or values become empty strings.
HeaderList HeadersOf(SoupMessageHeaders* headers) {
  HeaderList list;
  // A request or response without headers gives an empty list rather than failing.
  if (headers == nullptr) return list;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    list.emplace_back(Text(name), Text(value));
  }
  return list;
}

// A request whose method is missing or empty is recorded as GET, so the record always names a
// method.
std::string MethodOf(WebKitURIRequest* request) {
  std::string method = Text(webkit_uri_request_get_http_method(request));
  return method.empty() ? "GET" : method;
}

}  // namespace

// The referrer header of a request: unset when it has none.
std::optional<std::string> ReferrerOf(WebKitURIRequest* request) {
  // Only one Referer value is read. No headers or no such header gives nullopt, while a present
  // but empty header gives "".
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* referrer = headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (referrer == nullptr) return std::nullopt;
  return std::string(referrer);
}

// Builds the host's record field by field from the action's request. Each header pair is moved out
// of the temporary list into the record's own container.
NavigationRequest NavigationOf(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  NavigationRequest navigation;
  navigation.url = Text(webkit_uri_request_get_uri(request));
  navigation.method = MethodOf(request);
  for (auto& [name, value] : HeadersOf(webkit_uri_request_get_http_headers(request))) {
    navigation.headers.emplace(std::move(name), std::move(value));
  }
  navigation.userGesture = webkit_navigation_action_is_user_gesture(action);
  navigation.redirect = webkit_navigation_action_is_redirect(action);
  // Turns the engine's navigation type into the host's code through TransitionType, e.g. a form
  // resubmission becomes 7.
  navigation.transitionType = TransitionType(webkit_navigation_action_get_navigation_type(action));
  return navigation;
}

// The status code is narrowed to int, and canShow becomes true only when the engine can show the
// MIME type itself.
ResponseInfo ResponseOf(WebKitResponsePolicyDecision* decision) {
  ResponseInfo info;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  info.url = Text(webkit_uri_response_get_uri(response));
  info.httpStatus = static_cast<int>(webkit_uri_response_get_status_code(response));
  info.mimeType = Text(webkit_uri_response_get_mime_type(response));
  info.canShow = webkit_response_policy_decision_is_mime_type_supported(decision) != FALSE;
  info.headers = HeadersOf(webkit_uri_response_get_http_headers(response));
  // When the decision carries no request, the request method and headers keep their defaults.
  if (WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision)) {
    info.requestMethod = MethodOf(request);
    info.requestHeaders = HeadersOf(webkit_uri_request_get_http_headers(request));
  }
  return info;
}

}  // namespace duvo3
