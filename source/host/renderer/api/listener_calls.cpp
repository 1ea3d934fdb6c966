#include "host/renderer/api/listener_calls.h"

#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"
#include "lib/base/callback_guard.h"
#include "lib/script/script_exception_scope.h"

namespace duvo3 {

namespace {

// The event of the call; false to the script when it is empty.
bool TakeEvent(CallFrame& frame, std::string& event) {
  event = frame.StringArgument(0);
  if (event.empty()) frame.ReturnBool(false);
  return !event.empty();
}

void SendAndAnswerTrue(CallFrame& frame) {
  frame.send = true;
  frame.ReturnBool(true);
}

}  // namespace

void AddListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName) {
  std::string event;
  if (!TakeEvent(frame, event)) return;
  ScriptListeners().Set({kind, objectName, event}, GRef<JSCValue>::Retain(frame.Argument(1)));
  const std::optional<ScriptContextInfo> context = FindScriptContext(frame.context);
  frame.Add(event);
  frame.Add(Json::Value(static_cast<Json::UInt64>(context ? context->frameId : 0)));
  SendAndAnswerTrue(frame);
}

void RemoveListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName) {
  std::string event;
  if (!TakeEvent(frame, event)) return;
  ScriptListeners().Erase({kind, objectName, event});
  frame.Add(event);
  SendAndAnswerTrue(frame);
}

ListenerCallOutcome CallScriptListener(JSCValue* listener, const ListenerArgumentMaker& makeArguments,
                                       const std::function<void(const std::string&)>& logError,
                                       const std::string& where) {
  // The listener's own context: it is alive while the map holds the function, and it is one
  // that was given the object, which a page navigated to since may not be.
  GRef<JSCContext> context = GRef<JSCContext>::Retain(jsc_value_get_context(listener));
  ScriptExceptionScope scope(context.get());
  // The receiver first: the engine's plain call would make the global object `this`, and
  // the listener is called without one.
  std::vector<GRef<JSCValue>> arguments;
  arguments.emplace_back(jsc_value_new_undefined(context.get()));
  for (auto& argument : makeArguments(context.get())) arguments.push_back(std::move(argument));
  std::vector<JSCValue*> raw;
  for (const auto& argument : arguments) raw.push_back(argument.get());
  ListenerCallOutcome outcome;
  outcome.result.reset(jsc_value_object_invoke_methodv(listener, "call", static_cast<guint>(raw.size()), raw.data()));
  outcome.threw = scope.Failed();
  if (outcome.threw && logError) logError(CallbackFailureText(where, scope.TakeMessage()));
  return outcome;
}

}  // namespace duvo3
