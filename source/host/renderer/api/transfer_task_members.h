// What the script objects of download and upload tasks share: the id, the methods other than
// start, and the call of a task's listener when its transfer posts an event.
//
// `Object` is the task kind's wrapper: its kKind, its name (the task id) and task(), the native
// task with SetRequestHeader and Cancel.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <string>
#include <vector>

#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_object.h"
#include "lib/script/script_value.h"

namespace duvo3 {

// Calls the listener kept under (kind, task id, event), if any, in the context it was made in,
// without a `this`: its arguments are the task's script object in that context (`makeObject`)
// and, unless `second` is empty, what it makes. A listener that throws ends only its call.
void CallTaskListener(const ListenerKey& key,
                      const std::function<GRef<JSCValue>(JSCContext*)>& makeObject,
                      const std::function<GRef<JSCValue>(JSCContext*)>& second);

template <typename Object>
struct TransferTaskMembers {
  static ScriptCallResult True(JSCContext* context) {
    return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, TRUE)));
  }

  static ScriptCallResult Id(Object& object, JSCContext* context, const std::string&) {
    return ScriptCallResult::Return(NewScriptString(context, object.name()));
  }

  static ScriptCallResult Cancel(Object& object, const ScriptCall& call) {
    object.task().Cancel();
    return True(call.context);
  }

  static ScriptCallResult SetRequestHeader(Object& object, const ScriptCall& call) {
    object.task().SetRequestHeader(ScriptStringToUtf8(call.arguments[0]),
                                   ScriptStringToUtf8(call.arguments[1]));
    return True(call.context);
  }

  // One listener per task and event: a later one replaces it, and its page receives the event.
  static ScriptCallResult AddListener(Object& object, const ScriptCall& call) {
    ScriptListeners().Set({Object::kKind, object.name(), ScriptStringToUtf8(call.arguments[0])},
                          GRef<JSCValue>::Retain(call.arguments[1]));
    return True(call.context);
  }

  static ScriptCallResult RemoveListener(Object& object, const ScriptCall& call) {
    ScriptListeners().Erase({Object::kKind, object.name(), ScriptStringToUtf8(call.arguments[0])});
    return True(call.context);
  }

  // The five methods in their order, `start` being the kind's own.
  static std::vector<ScriptMethod<Object>> Methods(typename ScriptMethod<Object>::Body start) {
    using A = ArgType;
    return {
        {"start", ArgCheck::None(), start},
        {"cancel", ArgCheck::None(), &Cancel},
        {"setRequestHeader", ArgCheck::Exactly({A::kString, A::kString}), &SetRequestHeader},
        {"addListener", ArgCheck::Exactly({A::kString, A::kFunction}), &AddListener},
        {"removeListener", ArgCheck::Exactly({A::kString}), &RemoveListener},
    };
  }
};

}  // namespace duvo3
