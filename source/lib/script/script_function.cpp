#include "lib/script/script_function.h"


namespace duvo3 {

namespace {

// The user data of one function: the engine hands it back on every call and frees it with
// the function.
struct FunctionBinding {
  std::string name;
  std::shared_ptr<ScriptFunctionHandler> handler;
};

JSCValue* CallBinding(GPtrArray* arguments, gpointer user_data) {
  JSCContext* context = jsc_context_get_current();
  try {
    const auto* binding = static_cast<const FunctionBinding*>(user_data);
    if (binding->handler) {
      auto* first = reinterpret_cast<JSCValue* const*>(arguments ? arguments->pdata : nullptr);
      std::span<JSCValue* const> values(first, arguments ? arguments->len : 0);
      ScriptCallResult result = binding->handler->Execute(ScriptCall{context, binding->name, values});
      if (result.exception) {
        jsc_context_throw(context, result.exception->c_str());
      } else if (result.value) {
        return result.value.release();
      }
    }
  } catch (...) {
    // A C++ exception must not unwind through the engine's C frames.
    jsc_context_throw(context, kFunctionCallError);
  }
  return jsc_value_new_undefined(context);
}

void FreeBinding(gpointer user_data) { delete static_cast<FunctionBinding*>(user_data); }

}  // namespace

GRef<JSCValue> NewScriptFunction(JSCContext* context, const std::string& name,
                                 std::shared_ptr<ScriptFunctionHandler> handler) {
  auto* binding = new FunctionBinding{name, std::move(handler)};
  return GRef<JSCValue>(jsc_value_new_function_variadic(context, name.c_str(), G_CALLBACK(CallBinding),
                                                         binding, FreeBinding, JSC_TYPE_VALUE));
}

}  // namespace duvo3
