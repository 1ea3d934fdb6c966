#include "host/renderer/api/page_host.h"

#include "lib/script/script_value.h"

namespace duvo3 {

GRef<JSCValue> PageHost::MakePageV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

void PageHost::SetThisPageGlobal(JSCContext* context) {
  ScriptObjectCache().Erase(context, kKindPage, name());
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  DefineScriptProperty(global.get(), "dpage", MakePageV8Object(context).get(), kPlainProperty);
}

const ScriptObjectKind<PageHost>& PageHost::ScriptKind() {
  // Its properties and methods join this table with the page's own implementation.
  static const ScriptObjectKind<PageHost> kind = NewServiceKind<PageHost>(kKindPage);
  return kind;
}

}  // namespace duvo3
