#include "host/renderer/api/api_object.h"

#include "lib/script/script_value.h"

namespace duvo3 {

std::string FailedToGetText(const std::string& kind) { return "failed to get " + kind + "."; }

std::string ScriptObjectKey(const std::string& name, const std::string& winName) {
  // The unit separator appears in no name a script gives.
  return winName.empty() ? name : winName + '\x1f' + name;
}

void DefineScriptGlobal(JSCContext* context, const char* globalName, JSCValue* object) {
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  DefineScriptProperty(global.get(), globalName, object, kPlainProperty);
}

}  // namespace duvo3
