// The browser-engine contexts of the application: every view of the host is made in one of
// them. The application's context holds its own pages; a separate context, made on demand,
// keeps its views apart from them (their own cookies, cache and web processes).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scheme_request.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// How the context reaches the network.
struct NetworkOptions {
  // kSystem: the desktop's proxy settings; kAutoConfig: a proxy auto-configuration script
  // picks the proxy of each request.
  enum class ProxyMode { kSystem, kNone, kCustom, kAutoConfig };
  ProxyMode proxyMode = ProxyMode::kSystem;
  std::string proxyUri;                      // kCustom: scheme://host:port; kAutoConfig: the script's URL
  std::vector<std::string> proxyBypass;      // kCustom: hosts, addresses, ranges reached directly
  bool ignoreCertificateErrors = false;      // by default a certificate error fails the load
};

// Reads the browser switches (names without dashes -> values) that have a counterpart here:
// "proxy-server", "proxy-pac-url", "no-proxy-server", "proxy-bypass-list",
// "ignore-certificate-errors" and "ignore-ssl-errors". Every other switch has none and is left alone.
NetworkOptions NetworkOptionsFromSwitches(const std::map<std::string, std::string>& switches);

// How the context's views show pages.
struct ViewSettings {
  std::string userAgent;              // empty: the engine's own
  bool hardwareAcceleration = true;   // false: never
  // Media with sound may start without a user's gesture (muted media always may).
  bool autoplayWithSound = false;
  // false: no same-origin rule at all: a document reads any address (no CORS), frames of
  // other origins included.
  bool webSecurity = true;
  // A file: document may read other files and any origin.
  bool fileAccessFromFiles = false;
  bool webgl = true;
  bool smoothScrolling = true;
  bool muted = false;                 // no view plays sound
  // Camera and microphone for scripts: the interfaces, and whether every request is granted
  // (otherwise the engine refuses each one). Stand-in devices replace the real ones.
  bool mediaStream = false;
  bool grantMediaRequests = false;
  bool fakeCaptureDevices = false;
  // Pages over https may load and run what comes over plain http.
  bool insecureContent = false;
  // Timers of hidden views keep their pace.
  bool throttleHiddenTimers = true;
  // The arrow keys move the focus between a page's focusable elements.
  bool spatialNavigation = false;
  // Pages are told that the user prefers dark colours (`prefers-color-scheme: dark`).
  bool darkPreference = false;
  // A certificate error of a loopback host (localhost, 127.0.0.0/8, ::1) is accepted.
  bool insecureLocalhost = false;

  bool operator==(const ViewSettings&) const = default;
};

struct WebContextOptions {
  std::string dataFolder;          // persistent website data and cache live below it
  // The application named the data folder (it may be the application's own folder, which
  // others use): an existing one keeps its mode, and what the engine writes into it is made
  // for this user alone. Otherwise it is the host's own, made or closed to others.
  bool dataFolderNamed = false;
  std::string extensionsFolder;    // where the engine loads the web extension from
  std::string extensionData;       // text handed to the web extension when it starts
  std::vector<std::string> languages;  // the pages' preferred languages, first first
  NetworkOptions network;
  ViewSettings views;
  // false: the engine keeps no HTTP cache, in memory or on disk (its document viewer model).
  bool httpCache = true;
  // The engine's inspector server (an HTTP server that any browser opens) listens here;
  // port 0: none.
  std::string inspectorHost = "127.0.0.1";
  int inspectorPort = 0;
};

// One browser switch of "config.ini" that the application's context or its views honour, and
// what it sets from the switch's value (blanks cut; empty for a switch without value).
struct EngineSwitch {
  std::string_view name;
  void (*apply)(WebContextOptions& options, const std::string& value);
};
// Every such switch but the network's ("proxy-server", "proxy-pac-url", "no-proxy-server",
// "proxy-bypass-list", "ignore-certificate-errors", "ignore-ssl-errors"), which decide
// together (NetworkOptionsFromSwitches). Any other switch has no counterpart and is left alone.
std::span<const EngineSwitch> EngineSwitches();
// Sets in `options` what the switches of the table ask, in name order.
void ApplyEngineSwitches(const std::map<std::string, std::string>& switches,
                         WebContextOptions& options);

enum class ContextKind { kApplication, kSeparate };

class WebContext {
 public:
  // Makes the context of that kind; everything a web process needs is set before the first
  // view exists. The separate context serves the schemes registered on the application's,
  // before and after it is made.
  static bool Initialize(const WebContextOptions& options,
                         ContextKind kind = ContextKind::kApplication);
  // Null before Initialize and after Shutdown.
  static WebKitWebContext* Get(ContextKind kind = ContextKind::kApplication);
  // The options the application's context was made with (empty before Initialize).
  static const WebContextOptions& ApplicationOptions();
  // Serves every request of `scheme` through `handler` on the main thread. The scheme is
  // also marked CORS-enabled so that its pages may fetch each other's files, and display
  // isolated: only documents of the same scheme may load or open its URLs.
  static void RegisterScheme(const std::string& scheme,
                             std::function<void(SchemeRequest)> handler);
  // Drops both contexts.
  static void Shutdown();
};

}  // namespace duvo3
