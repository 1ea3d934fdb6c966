// A tray icon as a render process holds it: a shell whose script methods are carried out by
// the browser process, which owns the icon itself.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class TrayObject : public ApiObject, public std::enable_shared_from_this<TrayObject> {
 public:
  // Shell flag 0 owns the icon (browser process); 1 is a shell (render process).
  TrayObject(int browserId, std::string name, int shellFlag)
      : ApiObject(browserId, std::move(name)), shellFlag_(shellFlag) {}

  int shellFlag() const { return shellFlag_; }

  // The tray's script object in this context (kind "tray"), built on first use.
  GRef<JSCValue> MakeTrayV8Object(JSCContext* context);
  static const ScriptObjectKind<TrayObject>& ScriptKind();

 private:
  int shellFlag_;
};

// The events of a tray, each kept in the ListenerMap under the tray's own-named key.
inline constexpr const char* kTrayEvents[] = {"OnDblClick", "OnBalloonClick"};

}  // namespace duvo3
