#include "windows/renderer/page_host.h"

#include "host/common/shared_state.h"
#include "windows/renderer/member_bodies.h"
#include "windows/renderer/page_members.h"
#include "windows/renderer/page_texts.h"

namespace duvo3 {

const ScriptObjectKind<PageHost>& PageHost::ScriptKind() {
  static const ScriptObjectKind<PageHost> kind =
      MakeKind<PageHost>(kObjectKindPage, PageProperties(), PageMethods(),
                         {kPageMissingText, kPageMissingText, kPageGetErrorText, kPageSetErrorText});
  return kind;
}

GRef<JSCValue> PageHost::MakeV8Object(JSCContext* context) {
  return MakeScriptObject<PageHost>(context, ScriptKind(), ScriptObjectKey(name(), winName_),
                                    ResolveStrongly(shared_from_this()));
}

void PageHost::SetThisPageGlobal(JSCContext* context) { SetScriptGlobal(context, kPageGlobalName, *this); }

Json::Value PageHost::Record() const { return RegistryGet(kObjectKindPage, name(), winName_); }

}  // namespace duvo3
