// A tray as a render process holds it: a shell whose methods become "tray" messages to the
// browser process, which owns the icon itself. Its script object has the tray's name, the
// waiting read "iconIndex" and fifteen methods; its events come back by TrayEventDispatcher.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "host/renderer/api/api_object.h"
#include "services/common/tray_protocol.h"

namespace duvo3 {

class TrayObject : public ScriptWrapper<TrayObject, ObjectKind::kTray> {
 public:
  // Shell flag 0 owns the icon (browser process); 1 is a shell (render process).
  TrayObject(int browserId, std::string name, int shellFlag)
      : ScriptWrapper(browserId, std::move(name)), shellFlag_(shellFlag) {}

  int shellFlag() const { return shellFlag_; }

  // "Tray " + method + " failed.": the call's message could not be sent.
  static std::string SendFailedText(const std::string& method);
  static std::span<const RequestSchema> Requests() { return TrayRequests(); }
  static const ScriptObjectKind<TrayObject>& ScriptKind();

  // The tray's script object in this context, kept in the JsObjectCache under ("tray", name).
  // Unlike other kinds it holds the tray strongly: a tray's methods never ask whether it still
  // exists, so after removeTray they still send (the browser process drops the messages).
  GRef<JSCValue> MakeJsObject(JSCContext* context);

 private:
  int shellFlag_;
};

// The events of a tray, each kept in the ListenerMap under (kTray, tray name, event). A menu
// item's callback is kept under (kTray, tray name, item): items and events share those keys.
inline constexpr const char* kTrayEvents[] = {kTrayEventDblClick, kTrayEventBalloonClick};

}  // namespace duvo3
