// What the script objects of download and upload tasks share: the id, the readers of the
// task's values, the texts and the methods, and the call of a task's listener when its transfer
// posts an event.
//
// `Object` is the task kind's wrapper: its kKind, its name (the task id), its url() and
// fileName(), and task(), the native task with Start, Cancel and SetRequestHeader.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/script_object.h"
#include "lib/script/script_value.h"
#include "services/renderer/transfer_common.h"

namespace duvo3 {

// The texts both kinds of task throw.
inline constexpr const char* kTaskIllegalFileName = "illegal FileName.";
inline constexpr const char* kTaskUrlOrFileNameNull = "URL or fileName is null";

// What a written value gives the task: its text, or the empty text when it is not a string.
std::string WrittenString(JSCValue* value);

// Calls the listener kept under (kind, task id, event), if any, in the context it was made in,
// without a `this`: its arguments are the task's script object in that context (`makeObject`;
// no call when it gives none) and what the event carries by its schema (TransferEventSchemas).
// A listener that throws ends only its call, and the host log says so.
void CallTaskListener(const ListenerKey& key, const TransferEvent& event,
                      const std::function<GRef<JSCValue>(JSCContext*)>& makeObject);


template <typename Object>
struct TransferTaskMembers {
  static ScriptCallResult True(JSCContext* context) {
    return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, TRUE)));
  }

  static ScriptCallResult Id(Object& object, JSCContext* context, const std::string&) {
    return ScriptCallResult::Return(NewScriptString(context, object.name()));
  }

  // Readers of the task's values, `Read` a member function of the native task.
  template <auto Read>
  static ScriptCallResult Number(Object& object, JSCContext* context, const std::string&) {
    return ScriptCallResult::Return(
        GRef<JSCValue>(jsc_value_new_number(context, static_cast<double>((object.task().*Read)()))));
  }
  template <auto Read>
  static ScriptCallResult Flag(Object& object, JSCContext* context, const std::string&) {
    return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, (object.task().*Read)())));
  }
  template <auto Read>
  static ScriptCallResult Text(Object& object, JSCContext* context, const std::string&) {
    return ScriptCallResult::Return(NewScriptString(context, (object.task().*Read)()));
  }

  // Needs both an address and a file; a start while the task runs is refused by the task itself
  // and changes nothing.
  static ScriptCallResult Start(Object& object, const ScriptCall& call) {
    if (object.url().empty() || object.fileName().empty()) throw ScriptError(kTaskUrlOrFileNameNull);
    object.task().Start();
    return True(call.context);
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

  // Delivers an event of the task `id` to its listener in this process. The task's script
  // object comes from this process's tasks of the kind: a task that was removed calls nothing.
  static void Deliver(const std::string& id, const TransferEvent& event) {
    CallTaskListener({Object::kKind, id, event.name}, event, [id](JSCContext* context) {
      std::shared_ptr<Object> object = FindAppObject<Object>(id);
      return object ? object->MakeJsObject(context) : GRef<JSCValue>();
    });
  }

  // The five methods in their order.
  static std::vector<ScriptMethod<Object>> Methods() {
    using A = ArgType;
    return {
        {"start", ArgCheck::None(), &Start},
        {"cancel", ArgCheck::None(), &Cancel},
        {"setRequestHeader", ArgCheck::Exactly({A::kString, A::kString}), &SetRequestHeader},
        {"addListener", ArgCheck::Exactly({A::kString, A::kFunction}), &AddListener},
        {"removeListener", ArgCheck::Exactly({A::kString}), &RemoveListener},
    };
  }
};

}  // namespace duvo3
