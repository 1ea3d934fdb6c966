// addListener and removeListener of every kind that has them: the function is kept in the
// process's ListenerMap under (kind, object name, event), and the browser process is told so
// that it sends the event's callbacks to this browser. An empty event name is no failure: the
// call returns false and sends nothing.
#pragma once

#include <string>

#include "host/renderer/api/call_frame.h"

namespace duvo3 {

// (event, function): "AddListener" [event, the registering frame's id].
void AddListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName);
// (event): "RemoveListener" [event], sent also when nothing was registered.
void RemoveListenerInFrame(CallFrame& frame, ObjectKind kind, const std::string& objectName);

}  // namespace duvo3
