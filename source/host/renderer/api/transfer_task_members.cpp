#include "host/renderer/api/transfer_task_members.h"

#include "lib/script/script_exception_scope.h"

namespace duvo3 {

void CallTaskListener(const ListenerKey& key,
                      const std::function<GRef<JSCValue>(JSCContext*)>& makeObject,
                      const std::function<GRef<JSCValue>(JSCContext*)>& second) {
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
  if (second) arguments.push_back(second(context.get()));
  std::vector<JSCValue*> raw;
  for (const auto& argument : arguments) raw.push_back(argument.get());
  GRef<JSCValue> result(
      jsc_value_object_invoke_methodv(listener.get(), "call", static_cast<guint>(raw.size()), raw.data()));
}

}  // namespace duvo3
