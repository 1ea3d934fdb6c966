// A window as a render process knows it: its name, its options and the browser it was made
// for. The native window lives in the browser process.
#pragma once

#include <json/json.h>

#include <string>

#include "host/renderer/api/api_object.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/page_host.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the window's own implementation.
class WinHost : public ScriptWrapper<WinHost, ObjectKind::kWin> {
 public:
  // The render-process form: no native window.
  WinHost(Json::Value options, std::string name, int browserId)
      : ScriptWrapper(browserId, std::move(name)), options_(std::move(options)) {}

  const Json::Value& options() const { return options_; }
  // The window's pages by page name.
  ObjectMap<PageHost>& pages() { return pages_; }

 private:
  Json::Value options_;
  ObjectMap<PageHost> pages_;
};

inline constexpr const char* kWinGlobalName = "dwin";

}  // namespace duvo3
