#include "host/browser/cross_origin_route.h"

#include <libsoup/soup.h>

#include <cstring>
#include <initializer_list>
#include <memory>

#include "host/browser/browser_app_object.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

// More hops than a browser follows are a loop.
inline constexpr int kMaxRedirects = 20;

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* other : names) {
    if (g_ascii_strcasecmp(name.c_str(), other) == 0) return true;
  }
  return false;
}

bool BeginsWith(const std::string& name, const char* prefix) {
  return g_ascii_strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0;
}

std::string ValueOf(const HeaderList& headers, const char* name) {
  for (const auto& [key, value] : headers) {
    if (g_ascii_strcasecmp(key.c_str(), name) == 0) return value;
  }
  return {};
}

// A document made of an answer of the reserved address would have the application's origin.
void Sandbox(HeaderList& headers) { headers.emplace_back("Content-Security-Policy", "sandbox"); }

void AdmitOrigin(HeaderList& headers, const std::string& origin) {
  Sandbox(headers);
  headers.emplace_back("Access-Control-Allow-Origin", origin);
  headers.emplace_back("Access-Control-Allow-Credentials", "true");
  headers.emplace_back("Vary", "Origin");
}

const std::vector<CrossOriginEntry>& CurrentEntries() {
  return BrowserAppObject().crossOriginWhitelist();
}

SoupSession* Session() {
  // Certificates are checked against the system's authorities; no cookie jar: the answer
  // belongs to the page, not to the host.
  static SoupSession* session = soup_session_new();
  return session;
}

struct Fetch {
  SchemeRequest request;
  std::string origin;
  std::string method;
  std::string url;
  HeaderList headers;
  std::string body;
  int redirects = 0;
  GRef<SoupMessage> message;
};

void Refuse(Fetch& fetch, const std::string& url, const char* why) {
  WriteHostLog("[CrossOrigin]: " + fetch.origin + " -> " + url + " refused: " + why);
  fetch.request.Fail("refused");
}

void OnAnswered(GObject* source, GAsyncResult* result, gpointer data);

void Send(std::unique_ptr<Fetch> fetch) {
  fetch->message = GRef<SoupMessage>(soup_message_new(fetch->method.c_str(), fetch->url.c_str()));
  if (!fetch->message) {
    Refuse(*fetch, fetch->url, "no address");
    return;
  }
  SoupMessage* message = fetch->message.get();
  // Each hop is judged by the list of its own moment.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* out = soup_message_get_request_headers(message);
  for (const auto& [name, value] : fetch->headers) {
    soup_message_headers_append(out, name.c_str(), value.c_str());
  }
  if (!fetch->body.empty()) {
    GBytes* bytes = g_bytes_new(fetch->body.data(), fetch->body.size());
    const std::string type = ValueOf(fetch->headers, "Content-Type");
    soup_message_set_request_body_from_bytes(message, type.empty() ? nullptr : type.c_str(), bytes);
    g_bytes_unref(bytes);
  }
  Fetch* owned = fetch.release();
  soup_session_send_and_read_async(Session(), message, G_PRIORITY_DEFAULT, nullptr, OnAnswered,
                                   owned);
}

bool FollowRedirect(std::unique_ptr<Fetch>& fetch, guint status, SoupMessageHeaders* headers) {
  const char* location = soup_message_headers_get_one(headers, "Location");
  if (location == nullptr || !SOUP_STATUS_IS_REDIRECTION(status) || status == 304 ||
      status == 300 || status == 305) {
    return false;
  }
  GErrorHolder error;
  const std::string next =
      TakeGChar(g_uri_resolve_relative(fetch->url.c_str(), location, G_URI_FLAGS_NONE, error.out()));
  if (next.empty() || ++fetch->redirects > kMaxRedirects ||
      !WhitelistAdmits(CurrentEntries(), fetch->origin, next)) {
    Refuse(*fetch, next.empty() ? location : next, "redirected off the white list");
    return true;
  }
  // As a browser does: 303 asks for the next address with GET, and so do 301 and 302 a POST.
  if ((status == 303 && fetch->method != "HEAD") ||
      ((status == 301 || status == 302) && fetch->method == "POST")) {
    fetch->method = "GET";
    fetch->body.clear();
    std::erase_if(fetch->headers, [](const auto& header) {
      return IsOneOf(header.first, {"Content-Type"});
    });
  }
  fetch->url = next;
  Send(std::move(fetch));
  return true;
}

void OnAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  GuardCallback("CrossOriginAnswer", [&] {
    GErrorHolder error;
    GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, error.out());
    std::string body;
    if (bytes != nullptr) {
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      body.assign(data != nullptr ? data : "", size);
      g_bytes_unref(bytes);
    }
    if (error) {
      WriteHostLog("[CrossOrigin]: " + fetch->url + " failed: " + error.message());
      fetch->request.Fail(error.message());
      return;
    }
    SoupMessage* message = fetch->message.get();
    const guint status = soup_message_get_status(message);
    SoupMessageHeaders* headers = soup_message_get_response_headers(message);
    if (FollowRedirect(fetch, status, headers)) return;
    // The entry may have been taken back while the target answered.
    if (!WhitelistAdmits(CurrentEntries(), fetch->origin, fetch->url)) {
      Refuse(*fetch, fetch->url, "taken off the white list");
      return;
    }
    HeaderList answered;
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) answered.emplace_back(name, value);
    const char* reason = soup_message_get_reason_phrase(message);
    fetch->request.FinishResponse(static_cast<int>(status), reason != nullptr ? reason : "",
                                  AnsweredHeaders(answered, fetch->origin), std::move(body));
  });
}

}  // namespace

HeaderList ForwardedRequestHeaders(const HeaderList& headers) {
  HeaderList forwarded;
  for (const auto& header : headers) {
    if (IsOneOf(header.first, {"Host", "Origin", "Content-Length", "Connection", "Keep-Alive",
                               "Transfer-Encoding", "Upgrade", "Cookie", kCrossOriginMarkHeader,
                               kCrossOriginReadHeader}) ||
        BeginsWith(header.first, "Sec-Fetch-")) {
      continue;
    }
    forwarded.push_back(header);
  }
  return forwarded;
}

HeaderList AnsweredHeaders(const HeaderList& targetHeaders, const std::string& origin) {
  HeaderList answered;
  std::vector<std::string> names;
  for (const auto& header : targetHeaders) {
    if (IsOneOf(header.first, {"Content-Length", "Content-Encoding", "Transfer-Encoding",
                               "Connection", "Keep-Alive", "Set-Cookie", "Set-Cookie2", "Vary"}) ||
        BeginsWith(header.first, "Access-Control-")) {
      continue;
    }
    answered.push_back(header);
    bool named = false;
    for (const std::string& name : names) named = named || IsOneOf(name, {header.first.c_str()});
    if (!named) names.push_back(header.first);
  }
  AdmitOrigin(answered, origin);
  if (!names.empty()) {
    std::string exposed;
    for (const std::string& name : names) exposed += (exposed.empty() ? "" : ", ") + name;
    answered.emplace_back("Access-Control-Expose-Headers", exposed);
  }
  return answered;
}

HeaderList RefusedRouteHeaders() {
  HeaderList headers;
  Sandbox(headers);
  headers.emplace_back("Content-Type", "text/plain");
  return headers;
}

HeaderList PreflightHeaders(const HeaderList& requestHeaders, const std::string& origin) {
  HeaderList answer;
  AdmitOrigin(answer, origin);
  const std::string method = ValueOf(requestHeaders, "Access-Control-Request-Method");
  if (!method.empty()) answer.emplace_back("Access-Control-Allow-Methods", method);
  const std::string headers = ValueOf(requestHeaders, "Access-Control-Request-Headers");
  if (!headers.empty()) answer.emplace_back("Access-Control-Allow-Headers", headers);
  return answer;
}

void AnswerCrossOriginRequest(SchemeRequest request, const std::string& target) {
  auto fetch = std::make_unique<Fetch>(Fetch{std::move(request), {}, {}, target, {}, {}, 0, {}});
  fetch->origin = fetch->request.Header("Origin").value_or("");
  if (!WhitelistAdmits(CurrentEntries(), fetch->origin, target)) {
    Refuse(*fetch, target, "not on the white list");
    return;
  }
  const HeaderList headers = fetch->request.Headers();
  fetch->method = fetch->request.Method();
  if (fetch->method == "OPTIONS" && !ValueOf(headers, "Access-Control-Request-Method").empty()) {
    fetch->request.FinishResponse(204, "No Content", PreflightHeaders(headers, fetch->origin), {});
    return;
  }
  fetch->headers = ForwardedRequestHeaders(headers);
  fetch->body = fetch->request.Body();
  Send(std::move(fetch));
}

}  // namespace duvo3
