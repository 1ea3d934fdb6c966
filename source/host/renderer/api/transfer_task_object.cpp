#include "host/renderer/api/transfer_task_object.h"

#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

template <typename Task>
ScriptCallResult TaskId(Task& task, JSCContext* context, const std::string&) {
  return ScriptCallResult::Return(NewScriptString(context, task.taskId()));
}

// The task id is the one member both kinds show from the start; the transfer's own members
// join these tables with the transfers.
template <typename Task>
ScriptObjectKind<Task> TaskKind(const char* word) {
  ScriptObjectKind<Task> kind = NewServiceKind<Task>(word);
  kind.properties.push_back({"id", &TaskId<Task>, nullptr});
  return kind;
}

}  // namespace

GRef<JSCValue> DownloadTaskObject::MakeDownloadTaskV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<DownloadTaskObject>& DownloadTaskObject::ScriptKind() {
  static const ScriptObjectKind<DownloadTaskObject> kind = TaskKind<DownloadTaskObject>(kKindDownloadTask);
  return kind;
}

GRef<JSCValue> UploadTaskObject::MakeUploadTaskV8Object(JSCContext* context) {
  return MakeWrapperV8Object(context, ScriptKind(), shared_from_this());
}

const ScriptObjectKind<UploadTaskObject>& UploadTaskObject::ScriptKind() {
  static const ScriptObjectKind<UploadTaskObject> kind = TaskKind<UploadTaskObject>(kKindUploadTask);
  return kind;
}

}  // namespace duvo3
