#include "host/renderer/api/tray_object.h"

namespace duvo3 {

GRef<JSCValue> TrayObject::MakeTrayV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<TrayObject>& TrayObject::ScriptKind() {
  // Its properties and methods join this table with the tray's own implementation.
  static const ScriptObjectKind<TrayObject> kind = NewServiceKind<TrayObject>(kKindTray);
  return kind;
}

}  // namespace duvo3
