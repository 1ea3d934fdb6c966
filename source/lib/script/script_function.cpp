/*
 * Makes script functions whose calls go to a native handler: NewScriptFunction gives the engine a
 * heap binding of name and handler, which the engine hands to CallBinding on each call and frees
 * through FreeBinding with the function.
 */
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
  // The callback is given no context, so the one running the call is asked for.
  JSCContext* context = jsc_context_get_current();
  return AnswerScriptCall(context, [&]() -> ScriptCallResult {
    const auto* binding = static_cast<const FunctionBinding*>(user_data);
    if (!binding->handler) return {};
    // A null argument array gives an empty span instead of reading pdata.
    auto* first = reinterpret_cast<JSCValue* const*>(arguments ? arguments->pdata : nullptr);
    std::span<JSCValue* const> values(first, arguments ? arguments->len : 0);
    return binding->handler->Execute(ScriptCall{context, binding->name, values});
  });
}

void FreeBinding(gpointer user_data) { delete static_cast<FunctionBinding*>(user_data); }

}  // namespace

GRef<JSCValue> NewScriptFunction(JSCContext* context, const std::string& name,
                                 std::shared_ptr<ScriptFunctionHandler> handler) {
  // From here the engine owns the binding; FreeBinding deletes it, releasing this function's share
  // of the handler.
  auto* binding = new FunctionBinding{name, std::move(handler)};
  return GRef<JSCValue>(jsc_value_new_function_variadic(context, name.c_str(), G_CALLBACK(CallBinding),
                                                         binding, FreeBinding, JSC_TYPE_VALUE));
}

}  // namespace duvo3
