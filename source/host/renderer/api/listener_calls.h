// addListener and removeListener of every kind that has them: the function is kept in the
// process's ListenerMap under (kind, object name, event), and the browser process is told so
// that it sends the event's callbacks to this browser. An empty event name is no failure: the
// call returns false and sends nothing.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <string>
#include <vector>

#include "host/renderer/api/call_frame.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// (event, function): "AddListener" [event, the registering frame's id].
void AddListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName);
// (event): "RemoveListener" [event], sent also when nothing was registered.
void RemoveListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName);

// What a listener's call gave: its result (null when it threw) and whether it threw.
struct ListenerCallOutcome {
  GRef<JSCValue> result;
  bool threw = false;
};
// The listener's arguments, made in the listener's own context.
using ListenerArgumentMaker = std::function<std::vector<GRef<JSCValue>>(JSCContext*)>;

// The one way a listener of any kind is called: in its own context (the one whose script
// registered it) without a receiver (`this` unset), with the arguments `makeArguments` makes
// there. A listener that throws is given to `logError` as CallbackFailureText(where, its
// message). What `makeArguments` throws passes on.
ListenerCallOutcome CallScriptListener(JSCValue* listener, const ListenerArgumentMaker& makeArguments,
                                       const std::function<void(const std::string&)>& logError,
                                       const std::string& where);

}  // namespace duvo3
