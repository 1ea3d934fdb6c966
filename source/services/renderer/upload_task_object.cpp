/*
 * Builds the script object of an upload task: a kind table whose getters read the shared
 * UploadTask and whose setters write into it. The task's events reach listeners through
 * DeliverUploadEvent, keyed by task id. A property with a null setter is read-only, and "cookie",
 * having no getter, can only be written.
 */
#include "services/renderer/upload_task_object.h"

#include "host/renderer/api/app_object.h"
#include "services/renderer/transfer_task_members.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

using Members = TransferTaskMembers<UploadTaskObject>;
using Property = ScriptProperty<UploadTaskObject>;

// ---- Properties ----

ScriptCallResult Headers(UploadTaskObject& object, JSCContext* context, const std::string&) {
  GRef<JSCValue> headers(jsc_value_new_object(context, nullptr, nullptr));
  // requestHeaders() returns a copy taken under the task's mutex, so each read builds a fresh
  // object with names in map order.
  for (const auto& [name, value] : object.task().requestHeaders()) {
    DefineScriptProperty(headers.get(), name, NewScriptString(context, value).get());
  }
  return ScriptCallResult::Return(std::move(headers));
}

std::optional<std::string> SetUrl(UploadTaskObject& object, JSCContext*, const std::string&, JSCValue* value) {
  // The task ignores this while it is Started, and raises "OnRedirect" only when the url really
  // changes.
  object.task().SetUrl(NormalizeUtf8(WrittenString(value)));
  return std::nullopt;
}

// The file must be readable now; nothing is made on disk.
std::optional<std::string> SetFileName(UploadTaskObject& object, JSCContext*, const std::string&,
                                       JSCValue* value) {
  const std::string path = PathFromScriptText(WrittenString(value));
  // Returning a text reports the error to the script and leaves the task's file name unchanged.
  if (!CanOpenFile(path)) return std::string(kTaskIllegalFileName);
  object.task().SetFileName(path);
  return std::nullopt;
}

std::optional<std::string> SetCookie(UploadTaskObject& object, JSCContext*, const std::string&, JSCValue* value) {
  object.task().SetCookie(WrittenString(value));
  return std::nullopt;
}

void DeliverUploadEvent(UploadTask& task, const UploadEvent& event) {
  // Routed by task id rather than by this object, so delivery needs no pointer back to the
  // wrapper.
  Members::Deliver(task.id(), event);
}

}  // namespace

// The base is built before task_, so taskId is still whole when the base copies it, even though
// task_'s initializer then moves it.
UploadTaskObject::UploadTaskObject(std::string taskId, std::string url, std::string fileName)
    : ScriptWrapper(0, taskId),
      task_(std::make_shared<UploadTask>(std::move(taskId), std::move(url), std::move(fileName))) {
  task_->SetEventSink(&DeliverUploadEvent);
}

const ScriptObjectKind<UploadTaskObject>& UploadTaskObject::ScriptKind() {
  // Built once on first use; every UploadTaskObject shares this table.
  static const ScriptObjectKind<UploadTaskObject> kind = [] {
    ScriptObjectKind<UploadTaskObject> made;
    made.kind = KindWord(ObjectKind::kUploadTask);
    made.methodGoneText = kUploadTaskGoneText;
    made.propertyGoneText = kUploadTaskGoneText;
    made.getErrorText = kUploadTaskGetErrorText;
    made.setErrorText = kUploadTaskSetErrorText;
    made.properties = {
        Property{"id", &Members::Id, nullptr},
        Property{"state", &Members::Number<&UploadTask::state>, nullptr},
        Property{"statusCode", &Members::Number<&UploadTask::statusCode>, nullptr},
        Property{"dataLength", &Members::Number<&UploadTask::dataLength>, nullptr},
        Property{"sentLength", &Members::Number<&UploadTask::sentLength>, nullptr},
        Property{"headers", &Headers, nullptr},
        Property{"working", &Members::Flag<&UploadTask::working>, nullptr},
        // Read back as they were stored.
        Property{"url", &Members::Text<&UploadTask::url>, &SetUrl},
        Property{"fileName", &Members::Text<&UploadTask::fileName>, &SetFileName},
        Property{"cookie", nullptr, &SetCookie},
    };
    made.methods = Members::Methods();
    return made;
  }();
  return kind;
}

}  // namespace duvo3
