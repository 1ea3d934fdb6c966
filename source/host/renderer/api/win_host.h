// A window as a render process knows it: its name, its options and the browser it was made
// for. The native window lives in the browser process.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"
#include "host/renderer/api/object_map.h"
#include "host/renderer/api/page_host.h"

namespace duvo3 {

class WinHost : public ApiObject, public std::enable_shared_from_this<WinHost> {
 public:
  // The render-process form: no native window.
  WinHost(Json::Value options, std::string name, int browserId)
      : ApiObject(browserId, std::move(name)), options_(std::move(options)) {}

  const Json::Value& options() const { return options_; }
  // The window's pages by page name.
  ObjectMap<PageHost>& pages() { return pages_; }

  // The window's script object in this context (kind "win"), built on first use.
  GRef<JSCValue> MakeWinV8Object(JSCContext* context);
  // Puts a new "dwin" on the context's global object.
  void SetThisWinGlobal(JSCContext* context);
  static const ScriptObjectKind<WinHost>& ScriptKind();

 private:
  Json::Value options_;
  ObjectMap<PageHost> pages_;
};

}  // namespace duvo3
