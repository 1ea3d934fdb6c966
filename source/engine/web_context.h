// The one browser-engine context of the application: every view of the host is made in it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scheme_request.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// How the context reaches the network.
struct NetworkOptions {
  enum class ProxyMode { kSystem, kNone, kCustom };
  ProxyMode proxyMode = ProxyMode::kSystem;  // kSystem: the desktop's proxy settings
  std::string proxyUri;                      // kCustom: scheme://host:port
  std::vector<std::string> proxyBypass;      // kCustom: hosts, addresses, ranges reached directly
  bool proxyAutoConfigUnused = false;        // an auto-configuration script was asked for
  bool ignoreCertificateErrors = false;      // by default a certificate error fails the load
};

// Reads the browser switches (names without dashes -> values) that have a counterpart here:
// "proxy-server", "no-proxy-server", "proxy-bypass-list", "ignore-certificate-errors" and
// "ignore-ssl-errors". Every other switch has none and is left alone.
NetworkOptions NetworkOptionsFromSwitches(const std::map<std::string, std::string>& switches);

struct WebContextOptions {
  std::string dataFolder;          // persistent website data and cache live below it
  std::string extensionsFolder;    // where the engine loads the web extension from
  std::string extensionData;       // text handed to the web extension when it starts
  std::vector<std::string> languages;  // the pages' preferred languages, first first
  NetworkOptions network;
};

class WebContext {
 public:
  // Makes the context; everything a web process needs is set before the first view exists.
  static bool Initialize(const WebContextOptions& options);
  // Null before Initialize and after Shutdown.
  static WebKitWebContext* Get();
  // Serves every request of `scheme` through `handler` on the main thread. The scheme is
  // also marked CORS-enabled so that its pages may fetch each other's files, and display
  // isolated: only documents of the same scheme may load or open its URLs.
  static void RegisterScheme(const std::string& scheme,
                             std::function<void(SchemeRequest)> handler);
  static void Shutdown();
};

}  // namespace duvo3
