/*
 * Turns written script values into task text and calls a transfer task's listener for one posted
 * event. The listener's arguments are built from the event's schema in TransferEventSchemas.
 */
#include "services/renderer/transfer_task_members.h"

#include "host/renderer/api/listener_calls.h"
#include "lib/base/logs.h"

namespace duvo3 {

std::string WrittenString(JSCValue* value) {
  return jsc_value_is_string(value) ? ScriptStringToUtf8(value) : std::string();
}

void CallTaskListener(const ListenerKey& key, const TransferEvent& event,
                      const std::function<GRef<JSCValue>(JSCContext*)>& makeObject) {
  const EventSchema* schema = FindEventSchema(TransferEventSchemas(), event.name);
  GRef<JSCValue> listener = ScriptListeners().Find(key);
  // Nothing runs for an event name without a schema, when no listener is stored, or when the
  // stored value is not a function.
  if (schema == nullptr || !listener || !jsc_value_is_function(listener.get())) return;
  // The task object is made in the listener's own context, so it belongs to the same page as the
  // function.
  GRef<JSCValue> object = makeObject(jsc_value_get_context(listener.get()));
  if (!object) return;
  CallScriptListener(
      listener.get(),
      [&](JSCContext* context) {
        std::vector<GRef<JSCValue>> arguments;
        arguments.push_back(object);
        // For OnError with number 404, listenerArguments {0} over items {kInt} gives (object,
        // 404). OnComplete has no arguments, so its listener gets only the object.
        for (int index : schema->listenerArguments) {
          if (schema->items[static_cast<std::size_t>(index)] == EventItem::kText) {
            arguments.push_back(NewScriptString(context, event.text));
          } else {
            arguments.emplace_back(jsc_value_new_number(context, static_cast<double>(event.number)));
          }
        }
        return arguments;
      },
      [](const std::string& text) { WriteHostLog(text, true); }, event.name);
}

}  // namespace duvo3
