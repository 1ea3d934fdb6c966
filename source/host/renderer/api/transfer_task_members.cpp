#include "host/renderer/api/transfer_task_members.h"

#include "lib/script/script_exception_scope.h"

namespace duvo3 {

std::string WrittenString(JSCValue* value) {
  return jsc_value_is_string(value) ? ScriptStringToUtf8(value) : std::string();
}

void CallTaskListener(const ListenerKey& key, const TransferEvent& event,
                      const std::function<GRef<JSCValue>(JSCContext*)>& makeObject) {
  GRef<JSCValue> listener = ScriptListeners().Find(key);
  if (!listener || !jsc_value_is_function(listener.get())) return;
  // The listener's own context: the page that added it, alive while the map holds the function.
  GRef<JSCContext> context = GRef<JSCContext>::Retain(jsc_value_get_context(listener.get()));
  GRef<JSCValue> object = makeObject(context.get());
  if (!object) return;
  ScriptExceptionScope scope(context.get());
  // The receiver first: the engine's plain call would make the global object `this`.
  std::vector<GRef<JSCValue>> arguments;
  arguments.emplace_back(jsc_value_new_undefined(context.get()));
  arguments.push_back(std::move(object));
  if (event.name == "OnRedirect") {
    arguments.push_back(NewScriptString(context.get(), event.text));
  } else if (event.name != "OnComplete") {
    arguments.emplace_back(jsc_value_new_number(context.get(), static_cast<double>(event.number)));
  }
  std::vector<JSCValue*> raw;
  for (const auto& argument : arguments) raw.push_back(argument.get());
  GRef<JSCValue> result(
      jsc_value_object_invoke_methodv(listener.get(), "call", static_cast<guint>(raw.size()), raw.data()));
}

}  // namespace duvo3
