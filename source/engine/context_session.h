// The host's own HTTP client for the requests it makes on behalf of the application's pages.
// It reaches the network as the application's context does: through the context's proxy (the
// one "config.ini" names, with the credentials the host holds at each request), under the
// context's certificate rule and with the certificates allowed for a host through the
// certificate event, and with the engine's connection limits and time limits, so that what a
// page could not do with the engine's own request it cannot do through the host either.
#pragma once

#include <libsoup/soup.h>

#include <string>
#include <vector>

#include "engine/web_context.h"

namespace duvo3 {

// The engine's own limits: connections in all and to one host (a host being a name and port),
// and seconds for a connection to be made or to give anything while it is used.
inline constexpr int kSessionMaxConnections = 17;
inline constexpr int kSessionMaxConnectionsPerHost = 6;
inline constexpr int kSessionTimeoutSeconds = 60;

// How the session picks a proxy for the context's network options: none, the desktop's
// resolver, or `uri` for every host but `bypass` (the context's list, loopback included unless
// it took that back). A proxy auto-configuration script runs in the engine's network process
// only; the host's session then asks the desktop's resolver.
struct SessionProxy {
  enum class Kind { kDesktop, kNone, kFixed };
  Kind kind = Kind::kDesktop;
  std::string uri;
  std::vector<std::string> bypass;

  bool operator==(const SessionProxy&) const = default;
};
SessionProxy SessionProxyFor(const NetworkOptions& options);

// The session, made at the first call from the application's context's options (null before
// that context exists).
SoupSession* ContextSession();

// What a message of the session needs besides the session's own settings: the proxy's user
// and password at the time of the request (the proxy asks once; a refused pair is not sent
// again), and the certificate rule. Call before the message is sent.
void PrepareSessionMessage(SoupMessage* message, const std::string& proxyUser,
                           const std::string& proxyPassword);

// A certificate the user allowed for `host` through the certificate event: the engine takes
// it from then on, and so does the session.
void AllowSessionCertificate(GTlsCertificate* certificate, const std::string& host);

}  // namespace duvo3
