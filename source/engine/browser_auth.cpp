// A server's or proxy's challenge for credentials, answered by the browser's handler.
#include <memory>
#include <string>

#include "engine/browser.h"
#include "engine/browser_parts.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

// Gives the lowercase scheme name put in AuthChallenge.scheme; any value outside these eight cases
// yields an empty string.
std::string AuthSchemeName(WebKitAuthenticationScheme scheme) {
  switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return "basic";
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return "digest";
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM: return "form";
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return "ntlm";
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return "negotiate";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED: return "client-certificate";
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED: return "server-trust";
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED: return "client-certificate-pin";
    default: return "";
  }
}

// Wraps one engine authentication request so the host answers it once: the first call to Continue
// or Cancel acts, later calls do nothing, and destroying it unanswered cancels the request.
class EngineAuthCallback : public AuthCallback {
 public:
  // Retains the request so it outlives the signal handler for as long as the host keeps the
  // callback.
  explicit EngineAuthCallback(WebKitAuthenticationRequest* request)
      : request_(GRef<WebKitAuthenticationRequest>::Retain(request)) {}
  ~EngineAuthCallback() override {
    // A challenge nobody answered gets no credentials.
    if (!answered_) webkit_authentication_request_cancel(request_.get());
  }
  // The answer is ignored once Continue or Cancel has already answered.
  void Continue(const std::string& user, const std::string& password) override {
    if (answered_) return;
    answered_ = true;
    // The credential's session persistence lets the engine reuse it for later challenges of the
    // same session.
    WebKitCredential* credential = webkit_credential_new(user.c_str(), password.c_str(),
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request_.get(), credential);
    webkit_credential_free(credential);
  }
  void Cancel() override {
    if (answered_) return;
    answered_ = true;
    webkit_authentication_request_cancel(request_.get());
  }

 private:
  // Holds a reference to the request for the callback's whole lifetime, so the destructor can
  // still cancel it.
  GRef<WebKitAuthenticationRequest> request_;
  // Set by the first answer; it blocks later answers and the destructor's cancel.
  bool answered_ = false;
};

}  // namespace

// Builds an AuthChallenge from the request and passes it to the host's handler with the callback;
// with no handler, or when the handler returns false, the challenge is cancelled at once.
gboolean Browser::OnAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 gpointer self) {
  // Shared so the handler may keep it and answer later; when the last holder drops it unanswered,
  // its destructor cancels.
  auto callback = std::make_shared<EngineAuthCallback>(request);
  GuardCallback("GetAuthCredentials", [&] {
    std::shared_ptr<Browser> browser = SharedFrom(self);
    AuthChallenge challenge;
    challenge.isProxy = webkit_authentication_request_is_for_proxy(request);
    challenge.isRetry = webkit_authentication_request_is_retry(request);
    challenge.host = Text(webkit_authentication_request_get_host(request));
    challenge.port = static_cast<int>(webkit_authentication_request_get_port(request));
    challenge.realm = Text(webkit_authentication_request_get_realm(request));
    challenge.scheme = AuthSchemeName(webkit_authentication_request_get_scheme(request));
    if (WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request)) {
      challenge.originUrl = TakeGChar(webkit_security_origin_to_string(origin));
      webkit_security_origin_unref(origin);
    }
    if (!browser->handler_ || !browser->handler_->GetAuthCredentials(browser, challenge, callback)) {
      callback->Cancel();
    }
  });
  // Never the engine's own credentials dialog: an unanswered challenge is refused.
  return TRUE;
}

}  // namespace duvo3
