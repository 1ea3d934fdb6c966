// A tray icon as a render process holds it: a shell whose script methods are carried out by
// the browser process, which owns the icon itself.
#pragma once

#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

// Its properties and methods join ScriptKind with the tray's own implementation.
class TrayObject : public ScriptWrapper<TrayObject, ObjectKind::kTray> {
 public:
  // Shell flag 0 owns the icon (browser process); 1 is a shell (render process).
  TrayObject(int browserId, std::string name, int shellFlag)
      : ScriptWrapper(browserId, std::move(name)), shellFlag_(shellFlag) {}

  int shellFlag() const { return shellFlag_; }

 private:
  int shellFlag_;
};

// The events of a tray, each kept in the ListenerMap under (kTray, tray name, event).
inline constexpr const char* kTrayEvents[] = {"OnDblClick", "OnBalloonClick"};

}  // namespace duvo3
