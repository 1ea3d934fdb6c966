/*
 * Gives a window its dwin script kind and script objects, and reads its record from the shared
 * registry by the window's name.
 */
#include "windows/renderer/win_host.h"

#include "host/common/shared_state.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/win_members.h"
#include "windows/renderer/win_texts.h"

namespace duvo3 {

const ScriptObjectKind<RendererWinHost>& RendererWinHost::ScriptKind() {
  // Built once, on the first call, and shared by every window of the process.
  static const ScriptObjectKind<RendererWinHost> kind =
      MakeKind<RendererWinHost>(kObjectKindWin, WinProperties(), WinMethods(),
                        {kWinMethodMissingText, kWinMissingText, kWinGetErrorText, kWinSetErrorText});
  return kind;
}

GRef<JSCValue> RendererWinHost::MakeJsObject(JSCContext* context) {
  // shared_from_this requires this object to be owned by a shared_ptr already.
  return MakeScriptObject<RendererWinHost>(context, ScriptKind(), name(), ResolveStrongly(shared_from_this()));
}

void RendererWinHost::SetThisWinGlobal(JSCContext* context) { SetScriptGlobal(context, kWinGlobalName, *this); }

Json::Value RendererWinHost::Record() const { return RegistryGet(kObjectKindWin, name()); }

bool RendererWinHost::VisitRecord(const std::function<void(const Json::Value& record)>& look) const {
  // The empty parent string is used because window records sit under no parent.
  return RegistryVisit(kObjectKindWin, name(), std::string(), look);
}

}  // namespace duvo3
