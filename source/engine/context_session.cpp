/*
 * Gives the host one libsoup session, made lazily from the application context's network options,
 * and wires each message to answer proxy challenges and judge TLS certificates. The proxy choice
 * goes from NetworkOptions through SessionProxyFor, then to one of three settings: no resolver, a
 * fixed GSimpleProxyResolver, or the session's default resolver. Certificates passed to
 * AllowSessionCertificate go into a process-wide list. The accept-certificate handler checks that
 * list by host and by certificate identity. The handlers are connected per message, so
 * PrepareSessionMessage must run on each message before it is sent.
 */
#include "engine/context_session.h"

#include <utility>

#include "lib/base/callback_guard.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

// An allowance keeps its own reference to the certificate, so it outlives the caller's. It applies
// only to the exact host string it was given.
struct AllowedCertificate {
  GRef<GTlsCertificate> certificate;
  std::string host;
};

// A function-local static: the list is built on first use, lives for the process, and no entry is
// ever removed.
std::vector<AllowedCertificate>& AllowedCertificates() {
  static std::vector<AllowedCertificate> allowed;
  return allowed;
}

// Each message gets its own copy of the pair, taken when the message is prepared.
struct ProxyCredentials {
  std::string user;
  std::string password;
};

// TRUE accepts a certificate that failed verification. The error flags are ignored, so an
// allowance covers any error for that host and certificate. FALSE, which is also the guard's
// result if the lambda throws, lets the request fail.
gboolean OnAcceptCertificate(SoupMessage* message, GTlsCertificate* certificate,
                             GTlsCertificateFlags, gpointer) {
  return GuardCallback(
      "SessionCertificate",
      [&]() -> gboolean {
        if (WebContext::ApplicationOptions().network.ignoreCertificateErrors) return TRUE;
        const char* host = g_uri_get_host(soup_message_get_uri(message));
        // A URI without a host never matches an allowance.
        if (host == nullptr || certificate == nullptr) return FALSE;
        for (const AllowedCertificate& allowed : AllowedCertificates()) {
          if (allowed.host == host && g_tls_certificate_is_same(allowed.certificate.get(), certificate)) {
            return TRUE;
          }
        }
        return FALSE;
      },
      FALSE);
}

gboolean OnAuthenticate(SoupMessage*, SoupAuth* auth, gboolean retrying, gpointer data) {
  GuardCallback("SessionAuthenticate", [&] {
    const auto* credentials = static_cast<const ProxyCredentials*>(data);
    // Only the proxy is answered, as for the engine's loads; a server's own challenge reaches
    // the page as its status. A retry means the proxy refused the pair: sending it again would
    // only repeat the refusal.
    if (!soup_auth_is_for_proxy(auth) || retrying || credentials->user.empty()) return;
    soup_auth_authenticate(auth, credentials->user.c_str(), credentials->password.c_str());
  });
  // The handler never defers its answer: it either authenticates during the call or leaves the
  // challenge unanswered.
  return FALSE;
}

// Builds the null-terminated array that g_simple_proxy_resolver_new expects. Its pointers borrow
// the strings of proxy.bypass. The returned resolver is a new reference, owned by the caller.
GProxyResolver* ResolverFor(const SessionProxy& proxy) {
  std::vector<const char*> bypass;
  for (const std::string& entry : proxy.bypass) bypass.push_back(entry.c_str());
  bypass.push_back(nullptr);
  return g_simple_proxy_resolver_new(proxy.uri.c_str(), const_cast<gchar**>(bypass.data()));
}

}  // namespace

SessionProxy SessionProxyFor(const NetworkOptions& options) {
  SessionProxy proxy;
  switch (options.proxyMode) {
    case NetworkOptions::ProxyMode::kNone:
      proxy.kind = SessionProxy::Kind::kNone;
      break;
    case NetworkOptions::ProxyMode::kCustom:
      proxy.kind = SessionProxy::Kind::kFixed;
      proxy.uri = options.proxyUri;
      proxy.bypass = options.proxyBypass;
      break;
    // System and auto-config modes keep the default kDesktop kind, so the session's own resolver
    // stays.
    case NetworkOptions::ProxyMode::kSystem:
    case NetworkOptions::ProxyMode::kAutoConfig:
      break;
  }
  return proxy;
}

SoupSession* ContextSession() {
  static GRef<SoupSession> session;
  // Built only once. While no context exists, this returns null and tries again on the next call.
  if (session || WebContext::Get() == nullptr) return session.get();
  // No cookie jar and no cache of its own: cookies are the context's, read and stored for
  // each request that asks for them, and a page's read is never answered from the host's
  // memory.
  session = GRef<SoupSession>(soup_session_new_with_options(
      "max-conns", kSessionMaxConnections, "max-conns-per-host", kSessionMaxConnectionsPerHost,
      "timeout", kSessionTimeoutSeconds, "idle-timeout", kSessionTimeoutSeconds, nullptr));
  const SessionProxy proxy = SessionProxyFor(WebContext::ApplicationOptions().network);
  if (proxy.kind == SessionProxy::Kind::kNone) {
    // A null resolver makes every request go direct, ignoring the desktop's proxy.
    soup_session_set_proxy_resolver(session.get(), nullptr);
  } else if (proxy.kind == SessionProxy::Kind::kFixed) {
    // GRef owns the new reference; the session takes its own, so the local one can drop at scope
    // end.
    GRef<GProxyResolver> resolver(ResolverFor(proxy));
    soup_session_set_proxy_resolver(session.get(), resolver.get());
  }
  return session.get();
}

void PrepareSessionMessage(SoupMessage* message, const std::string& proxyUser,
                           const std::string& proxyPassword) {
  g_signal_connect(message, "accept-certificate", G_CALLBACK(OnAcceptCertificate), nullptr);
  // The destroy notify deletes this copy when the handler is disconnected, so each message frees
  // its own credentials.
  g_signal_connect_data(
      message, "authenticate", G_CALLBACK(OnAuthenticate),
      new ProxyCredentials{proxyUser, proxyPassword},
      [](gpointer data, GClosure*) { delete static_cast<ProxyCredentials*>(data); },
      GConnectFlags{});
}

void AllowSessionCertificate(GTlsCertificate* certificate, const std::string& host) {
  if (certificate == nullptr) return;
  // A repeated host and certificate is skipped, so allowing the same pair again does not grow the
  // list.
  for (const AllowedCertificate& allowed : AllowedCertificates()) {
    if (allowed.host == host && g_tls_certificate_is_same(allowed.certificate.get(), certificate)) {
      return;
    }
  }
  AllowedCertificates().push_back({GRef<GTlsCertificate>::Retain(certificate), host});
}

}  // namespace duvo3
