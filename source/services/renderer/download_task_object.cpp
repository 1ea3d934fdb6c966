// dt: the script object of a download task, as one table of members in their documented order,
// and the delivery of the task's events to the listener of each event.
#include <jsc/jsc.h>

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_error.h"
#include "services/renderer/transfer_task_members.h"
#include "services/renderer/transfer_task_object.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Task = DownloadTaskObject;
using Members = TransferTaskMembers<DownloadTaskObject>;

constexpr const char* kFailedToGetDownloadTask = "failed to get downloadTask.";
constexpr const char* kSetDownloadTaskError = "set downloadTask property error.";

// url and fileName go to the task, which keeps them while it runs; a file target is made on
// disk when written.
std::optional<std::string> SetAddress(Task& task, JSCContext*, const std::string& name, JSCValue* value) {
  if (task.task().busy()) return std::nullopt;
  const std::string text =
      name == "fileName" ? PathFromScriptText(WrittenString(value)) : NormalizeUtf8(WrittenString(value));
  if (name == "fileName" && !CreatePathOnDisk(text)) return kTaskIllegalFileName;
  task.task().SetProperty(name, text);
  return std::nullopt;
}

template <void (DownloadTask::*Write)(const std::string&)>
std::optional<std::string> SetText(Task& task, JSCContext*, const std::string&, JSCValue* value) {
  (task.task().*Write)(WrittenString(value));
  return std::nullopt;
}

void DeliverDownloadEvent(DownloadTask& task, const DownloadEvent& event) {
  Members::Deliver(task.id(), event);
}

}  // namespace

DownloadTaskObject::DownloadTaskObject(std::string taskId, std::string url, std::string fileName)
    : TransferTaskObject(taskId, url, fileName),
      task_(std::make_shared<DownloadTask>(taskId, url, fileName, &DeliverDownloadEvent)) {}

const ScriptObjectKind<DownloadTaskObject>& DownloadTaskObject::ScriptKind() {
  static const ScriptObjectKind<Task> kind = [] {
    // The task id and the kind word come from what both kinds of task share.
    ScriptObjectKind<Task> made = TransferTaskObject::ScriptKind();
    made.methodGoneText = kFailedToGetDownloadTask;
    made.propertyGoneText = kFailedToGetDownloadTask;
    made.setErrorText = kSetDownloadTaskError;
    const std::vector<ScriptProperty<Task>> members = {
        {"state", &Members::Number<&DownloadTask::state>, nullptr},
        {"statusCode", &Members::Number<&DownloadTask::statusCode>, nullptr},
        {"range", &Members::Number<&DownloadTask::range>, nullptr},
        {"dataLength", &Members::Number<&DownloadTask::dataLength>, nullptr},
        {"receivedLength", &Members::Number<&DownloadTask::receivedLength>, nullptr},
        {"headers", &Members::Text<&DownloadTask::ResponseHeaderText>, nullptr},
        {"supportRange", &Members::Flag<&DownloadTask::supportRange>, nullptr},
        {"working", &Members::Flag<&DownloadTask::working>, nullptr},
        {"url", &Members::Text<&DownloadTask::url>, &SetAddress},
        {"fileName", &Members::Text<&DownloadTask::fileName>, &SetAddress},
        // Write-only: read as undefined.
        {"method", nullptr, &SetText<&DownloadTask::SetMethod>},
        {"header", nullptr, &SetText<&DownloadTask::SetHeaderText>},
        {"cookie", nullptr, &SetText<&DownloadTask::SetCookie>},
        {"postContent", nullptr, &SetText<&DownloadTask::SetPostContent>},
    };
    made.properties.insert(made.properties.end(), members.begin(), members.end());
    made.methods = Members::Methods();
    return made;
  }();
  return kind;
}

}  // namespace duvo3
