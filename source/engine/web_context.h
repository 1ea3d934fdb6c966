// The one browser-engine context of the application: every view of the host is made in it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/scheme_request.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

struct WebContextOptions {
  std::string dataFolder;          // persistent website data and cache live below it
  std::string extensionsFolder;    // where the engine loads the web extension from
  std::string extensionData;       // text handed to the web extension when it starts
  std::vector<std::string> languages;  // the pages' preferred languages, first first
};

class WebContext {
 public:
  // Makes the context; everything a web process needs is set before the first view exists.
  static bool Initialize(const WebContextOptions& options);
  // Null before Initialize and after Shutdown.
  static WebKitWebContext* Get();
  // Serves every request of `scheme` through `handler` on the main thread. The scheme is
  // also marked CORS-enabled so that its pages may fetch each other's files.
  static void RegisterScheme(const std::string& scheme,
                             std::function<void(SchemeRequest)> handler);
  static void Shutdown();
};

}  // namespace duvo3
