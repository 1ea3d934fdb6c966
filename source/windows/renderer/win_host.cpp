#include "windows/renderer/win_host.h"

#include "host/common/shared_state.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

const ScriptObjectKind<WinHost>& WinHost::ScriptKind() {
  static const ScriptObjectKind<WinHost> kind = [] {
    ScriptObjectKind<WinHost> result;
    result.kind = kObjectKindWin;
    result.properties = WinProperties();
    result.methods = WinMethods();
    result.methodGoneText = kWinMethodMissingText;
    result.propertyGoneText = kWinMissingText;
    result.getErrorText = kWinGetErrorText;
    result.setErrorText = kWinSetErrorText;
    return result;
  }();
  return kind;
}

GRef<JSCValue> WinHost::MakeV8Object(JSCContext* context) {
  return MakeScriptObject<WinHost>(context, ScriptKind(), name(), ResolveStrongly(shared_from_this()));
}

void WinHost::SetThisWinGlobal(JSCContext* context) { SetScriptGlobal(context, kWinGlobalName, *this); }

Json::Value WinHost::Record() const { return RegistryGet(kObjectKindWin, name()); }

}  // namespace duvo3
