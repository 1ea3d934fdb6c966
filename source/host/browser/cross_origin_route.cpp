#include "host/browser/cross_origin_route.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "engine/context_session.h"
#include "engine/cookie_store.h"
#include "host/browser/browser_app_object.h"
#include "host/browser/browser_process.h"
#include "host/common/trusted_origins.h"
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

struct Fetch {
  SchemeRequest request;
  std::string origin;
  std::string method;
  std::string url;
  HeaderList headers;
  // The page's body goes with this hop (a redirect may ask for the next one without it).
  bool sendsBody = false;
  // Its length as the page's request gives it; -1 when it does not.
  std::int64_t bodyLength = -1;
  bool withCookies = false;
  int redirects = 0;
  GRef<SoupMessage> message;
};

void Refuse(Fetch& fetch, const std::string& url, const char* why) {
  WriteHostLog("[CrossOrigin]: " + fetch.origin + " -> " + url + " refused: " + why);
  fetch.request.Fail("refused");
}

void Send(std::unique_ptr<Fetch> fetch, const std::string& cookies);
void OnSent(GObject* source, GAsyncResult* result, gpointer data);

// Each hop asks for its own address's cookies, when the read carries them at all.
void Begin(std::unique_ptr<Fetch> fetch) {
  if (!fetch->withCookies) {
    Send(std::move(fetch), {});
    return;
  }
  Fetch* owned = fetch.release();
  const bool reading = ReadRequestCookieHeader(
      ContextCookieManager(), owned->url, owned->origin,
      [owned](std::string cookies) { Send(std::unique_ptr<Fetch>(owned), cookies); });
  if (!reading) Send(std::unique_ptr<Fetch>(owned), {});
}

void Send(std::unique_ptr<Fetch> fetch, const std::string& cookies) {
  SoupSession* session = ContextSession();
  fetch->message = GRef<SoupMessage>(soup_message_new(fetch->method.c_str(), fetch->url.c_str()));
  if (!fetch->message || session == nullptr) {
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
  if (!cookies.empty()) soup_message_headers_replace(out, "Cookie", cookies.c_str());
  if (fetch->sendsBody) {
    // libsoup reads the body as it writes it out: the main thread never waits for all of it.
    GRef<GInputStream> body = fetch->request.BodyStream();
    if (body) {
      const std::string type = ValueOf(fetch->headers, "Content-Type");
      soup_message_set_request_body(message, type.empty() ? nullptr : type.c_str(), body.get(),
                                    fetch->bodyLength);
    }
  }
  PrepareSessionMessage(message, BrowserProcess().proxy_user_name, BrowserProcess().proxy_password);
  Fetch* owned = fetch.release();
  soup_session_send_async(session, message, G_PRIORITY_DEFAULT, nullptr, OnSent, owned);
}

// The engine does not give the page's body its length, and a target may not take a body sent
// in chunks: the body is counted first, piece by piece away from the main thread (it is
// skipped, not kept), and then sent from its start with that length.
void OnBodyCounted(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  GuardCallback("CrossOriginBody", [&] {
    GErrorHolder error;
    const gssize length = g_input_stream_skip_finish(G_INPUT_STREAM(source), result, error.out());
    if (length < 0) {
      const std::string why = error ? error.message() : "no body";
      WriteHostLog("[CrossOrigin]: " + fetch->url + " failed: " + why);
      fetch->request.Fail(why);
      return;
    }
    fetch->bodyLength = length;
    Begin(std::move(fetch));
  });
}

void CountBodyThenBegin(std::unique_ptr<Fetch> fetch) {
  GRef<GInputStream> body = fetch->request.BodyStream();
  fetch->sendsBody = static_cast<bool>(body);
  if (!body || fetch->bodyLength >= 0) {
    Begin(std::move(fetch));
    return;
  }
  g_input_stream_skip_async(body.get(), G_MAXSSIZE, G_PRIORITY_DEFAULT, nullptr, OnBodyCounted,
                            fetch.release());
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
    fetch->sendsBody = false;
    std::erase_if(fetch->headers, [](const auto& header) {
      return IsOneOf(header.first, {"Content-Type"});
    });
  }
  fetch->headers = RedirectedRequestHeaders(fetch->headers, fetch->url, next);
  fetch->url = next;
  Begin(std::move(fetch));
  return true;
}

// The target's answer goes to the page as it comes: the engine reads the body from libsoup's
// stream as the page takes it, and drops the stream (which closes the connection) when the
// page stops the read or goes.
void Answer(std::unique_ptr<Fetch> fetch, GInputStream* body) {
  SoupMessage* message = fetch->message.get();
  const guint status = soup_message_get_status(message);
  SoupMessageHeaders* headers = soup_message_get_response_headers(message);
  if (FollowRedirect(fetch, status, headers)) return;
  // The entry may have been taken back while the target answered.
  if (!WhitelistAdmits(CurrentEntries(), fetch->origin, fetch->url)) {
    Refuse(*fetch, fetch->url, "taken off the white list");
    return;
  }
  const HeaderList answered = HeaderPairsOf(headers);
  const char* reason = soup_message_get_reason_phrase(message);
  fetch->request.FinishResponse(static_cast<int>(status), reason != nullptr ? reason : "",
                                AnsweredHeaders(answered, fetch->origin), body,
                                AnsweredBodyLength(fetch->method, static_cast<int>(status), answered));
}

void OnSent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Fetch> fetch(static_cast<Fetch*>(data));
  GuardCallback("CrossOriginAnswer", [&] {
    GErrorHolder error;
    GRef<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, error.out()));
    if (!body) {
      const std::string why = error ? error.message() : "no answer";
      WriteHostLog("[CrossOrigin]: " + fetch->url + " failed: " + why);
      fetch->request.Fail(why);
      return;
    }
    SoupMessageHeaders* headers = soup_message_get_response_headers(fetch->message.get());
    std::vector<std::string> setCookies;
    if (fetch->withCookies) {
      for (const auto& [name, value] : HeaderPairsOf(headers)) {
        if (g_ascii_strcasecmp(name.c_str(), "Set-Cookie") == 0) setCookies.push_back(value);
      }
    }
    if (setCookies.empty()) {
      Answer(std::move(fetch), body.get());
      return;
    }
    // The page's next read may count on them: kept before it sees this answer.
    Fetch* owned = fetch.release();
    StoreResponseCookies(ContextCookieManager(), owned->url, setCookies, [owned, body] {
      Answer(std::unique_ptr<Fetch>(owned), body.get());
    });
  });
}

}  // namespace

HeaderList ForwardedRequestHeaders(const HeaderList& headers) {
  HeaderList forwarded;
  for (const auto& header : headers) {
    if (IsOneOf(header.first, {"Host", "Origin", "Content-Length", "Connection", "Keep-Alive",
                               "Transfer-Encoding", "Upgrade", "Cookie", kCrossOriginMarkHeader,
                               kCrossOriginReadHeader, kCrossOriginCredentialsHeader}) ||
        BeginsWith(header.first, "Sec-Fetch-")) {
      continue;
    }
    forwarded.push_back(header);
  }
  return forwarded;
}

bool ReadsWithCookies(const HeaderList& headers) {
  return g_ascii_strcasecmp(ValueOf(headers, kCrossOriginCredentialsHeader).c_str(),
                            kCrossOriginWithCredentials) == 0;
}

std::int64_t DeclaredLength(const HeaderList& headers) {
  const std::string text = ValueOf(headers, "Content-Length");
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoll(text);
}

HeaderList RedirectedRequestHeaders(const HeaderList& headers, const std::string& from,
                                    const std::string& to) {
  const std::optional<UrlOrigin> before = OriginOfUrl(from);
  if (before && before == OriginOfUrl(to)) return headers;
  HeaderList kept;
  for (const auto& header : headers) {
    if (!IsOneOf(header.first, {"Authorization"})) kept.push_back(header);
  }
  return kept;
}

std::int64_t AnsweredBodyLength(const std::string& method, int status,
                                const HeaderList& targetHeaders) {
  if (method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200)) return 0;
  // A body that libsoup decodes or that comes in chunks has no length before it ends.
  const std::string encoding = ValueOf(targetHeaders, "Content-Encoding");
  if (!ValueOf(targetHeaders, "Transfer-Encoding").empty() ||
      (!encoding.empty() && g_ascii_strcasecmp(encoding.c_str(), "identity") != 0)) {
    return -1;
  }
  return DeclaredLength(targetHeaders);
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
  auto fetch = std::make_unique<Fetch>(Fetch{std::move(request), {}, {}, target});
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
  fetch->withCookies = ReadsWithCookies(headers);
  fetch->bodyLength = DeclaredLength(headers);
  CountBodyThenBegin(std::move(fetch));
}

}  // namespace duvo3
