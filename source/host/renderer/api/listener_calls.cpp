#include "host/renderer/api/listener_calls.h"

#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_contexts.h"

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

}  // namespace duvo3
