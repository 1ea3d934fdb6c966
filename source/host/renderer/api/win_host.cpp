#include "host/renderer/api/win_host.h"

#include "lib/script/script_value.h"

namespace duvo3 {

GRef<JSCValue> WinHost::MakeWinV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

void WinHost::SetThisWinGlobal(JSCContext* context) {
  ScriptObjectCache().Erase(context, kKindWin, name());
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  DefineScriptProperty(global.get(), "dwin", MakeWinV8Object(context).get(), kPlainProperty);
}

const ScriptObjectKind<WinHost>& WinHost::ScriptKind() {
  // Its properties and methods join this table with the window's own implementation.
  static const ScriptObjectKind<WinHost> kind = NewServiceKind<WinHost>(kKindWin);
  return kind;
}

}  // namespace duvo3
