#include "windows/renderer/win_host.h"

#include "host/common/shared_state.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

const ScriptObjectKind<WinHost>& WinHost::ScriptKind() {
  static const ScriptObjectKind<WinHost> kind =
      MakeKind<WinHost>(kObjectKindWin, WinProperties(), WinMethods(),
                        {kWinMethodMissingText, kWinMissingText, kWinGetErrorText, kWinSetErrorText});
  return kind;
}

GRef<JSCValue> WinHost::MakeV8Object(JSCContext* context) {
  return MakeScriptObject<WinHost>(context, ScriptKind(), name(), ResolveStrongly(shared_from_this()));
}

void WinHost::SetThisWinGlobal(JSCContext* context) { SetScriptGlobal(context, kWinGlobalName, *this); }

Json::Value WinHost::Record() const { return RegistryGet(kObjectKindWin, name()); }

}  // namespace duvo3
