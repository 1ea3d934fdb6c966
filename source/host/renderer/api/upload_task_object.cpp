/*
 * Exposes an upload task to scripts. The kind table binds each property name to a getter that
 * reads the shared UploadTask, and binds url, fileName and cookie to setters that write it; a
 * setter returns an error text when it refuses a value and nullopt when it accepts it. The methods
 * come from the shared transfer members, with this file's Start as the upload's own. The
 * constructor makes the task under the given id and points its event sink at DeliverUploadEvent.
 * That function finds the wrapper again by id in the app object's upload map and calls the
 * listener kept under (kUploadTask, id, event name).
 */
#include "host/renderer/api/upload_task_object.h"

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/transfer_task_members.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

using Members = TransferTaskMembers<UploadTaskObject>;
using Property = ScriptProperty<UploadTaskObject>;
using Maker = std::function<GRef<JSCValue>(JSCContext*)>;

GRef<JSCValue> Number(JSCContext* context, double value) {
  return GRef<JSCValue>(jsc_value_new_number(context, value));
}

// ---- Properties ----

template <auto Read>
ScriptCallResult NumberOf(UploadTaskObject& object, JSCContext* context, const std::string&) {
  // The template argument is a member-function pointer, so this one getter serves state,
  // statusCode, dataLength and sentLength; each value is widened to double because script numbers
  // are doubles.
  return ScriptCallResult::Return(Number(context, static_cast<double>((object.task().*Read)())));
}

ScriptCallResult Working(UploadTaskObject& object, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(context, object.task().working())));
}

ScriptCallResult Headers(UploadTaskObject& object, JSCContext* context, const std::string&) {
  // A fresh object is built on every read, so a script that changes it never changes the task's
  // headers.
  GRef<JSCValue> headers(jsc_value_new_object(context, nullptr, nullptr));
  for (const auto& [name, value] : object.task().requestHeaders()) {
    DefineScriptProperty(headers.get(), name, NewScriptString(context, value).get());
  }
  return ScriptCallResult::Return(std::move(headers));
}

// url and fileName are read back as they were stored.
template <auto Read>
ScriptCallResult TextOf(UploadTaskObject& object, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, (object.task().*Read)()));
}

std::string StringValue(JSCValue* value) {
  // Any non-string value (number, null, undefined) becomes the empty text, so assigning null to
  // url empties it and Start then throws.
  return jsc_value_is_string(value) ? ScriptStringToUtf8(value) : std::string();
}

std::optional<std::string> SetUrl(UploadTaskObject& object, JSCContext*, const std::string&, JSCValue* value) {
  // The URL is converted from UTF-8 to the ANSI code page before it is stored; the cookie at
  // SetCookie is stored as UTF-8, unconverted.
  object.task().SetUrl(Utf8ToAnsi(StringValue(value)));
  return std::nullopt;
}

// The file must be readable now; nothing is made on disk.
std::optional<std::string> SetFileName(UploadTaskObject& object, JSCContext*, const std::string&,
                                       JSCValue* value) {
  const std::string path = Utf8ToAnsi(StringValue(value));
  // On refusal the task keeps the file name it had.
  if (!CanOpenFile(path)) return std::string(kUploadIllegalFileName);
  object.task().SetFileName(path);
  return std::nullopt;
}

std::optional<std::string> SetCookie(UploadTaskObject& object, JSCContext*, const std::string&, JSCValue* value) {
  object.task().SetCookie(StringValue(value));
  return std::nullopt;
}

// ---- Methods ----

ScriptCallResult Start(UploadTaskObject& object, const ScriptCall& call) {
  // Both come from the constructor or the url and fileName setters; an empty one throws before the
  // task is touched.
  if (object.task().url().empty() || object.task().fileName().empty()) {
    return ScriptCallResult::Throw(kTransferUrlOrFileNull);
  }
  object.task().Start();
  return Members::True(call.context);
}

// ---- Events ----

// The second argument of each event: the value it carries; OnComplete has none.
Maker SecondArgument(const UploadEvent& event) {
  // A redirect carries the new URL as text, completion carries nothing (an empty maker), and every
  // other event carries its number.
  if (event.name == kUploadRedirect) {
    return [url = event.text](JSCContext* c) { return NewScriptString(c, url); };
  }
  if (event.name == kUploadComplete) return {};
  return [number = event.number](JSCContext* c) { return Number(c, static_cast<double>(number)); };
}

void DeliverUploadEvent(UploadTask& task, const UploadEvent& event) {
  // The id is copied into the maker, which runs at call time and looks the wrapper up then; it
  // gives an empty value when the app object or the wrapper is gone.
  const std::string id = task.id();
  CallTaskListener(
      {ObjectKind::kUploadTask, id, event.name},
      [id](JSCContext* context) {
        AppObject* app = AppObjectInstance();
        std::shared_ptr<UploadTaskObject> object = app ? app->uploadTaskObjects().Find(id) : nullptr;
        return object ? object->MakeV8Object(context) : GRef<JSCValue>();
      },
      SecondArgument(event));
}

}  // namespace

UploadTaskObject::UploadTaskObject(std::string taskId, std::string url, std::string fileName)
    : ScriptWrapper(0, taskId),
      task_(std::make_shared<UploadTask>(std::move(taskId), std::move(url), std::move(fileName))) {
  // The sink is a plain function, not bound to this wrapper, which is why delivery finds the
  // wrapper by id.
  task_->SetEventSink(&DeliverUploadEvent);
}

const ScriptObjectKind<UploadTaskObject>& UploadTaskObject::ScriptKind() {
  // Built once, on the first call, by a function-local static initialiser.
  static const ScriptObjectKind<UploadTaskObject> kind = [] {
    ScriptObjectKind<UploadTaskObject> made;
    made.kind = KindWord(ObjectKind::kUploadTask);
    made.methodGoneText = kUploadTaskGoneText;
    made.propertyGoneText = kUploadTaskGoneText;
    made.getErrorText = kUploadTaskGetErrorText;
    made.setErrorText = kUploadTaskSetErrorText;
    made.properties = {
        Property{"id", &Members::Id, nullptr},
        Property{"state", &NumberOf<&UploadTask::state>, nullptr},
        Property{"statusCode", &NumberOf<&UploadTask::statusCode>, nullptr},
        Property{"dataLength", &NumberOf<&UploadTask::dataLength>, nullptr},
        Property{"sentLength", &NumberOf<&UploadTask::sentLength>, nullptr},
        Property{"headers", &Headers, nullptr},
        Property{"working", &Working, nullptr},
        Property{"url", &TextOf<&UploadTask::url>, &SetUrl},
        Property{"fileName", &TextOf<&UploadTask::fileName>, &SetFileName},
        Property{"cookie", nullptr, &SetCookie},
    };
    made.methods = Members::Methods(&Start);
    return made;
  }();
  return kind;
}

}  // namespace duvo3
