// dt: the script object of a download task, as one table of members in their documented order,
// and the delivery of the task's events to the listener of each event.
#include <jsc/jsc.h>

#include <functional>

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/transfer_task_members.h"
#include "host/renderer/api/transfer_task_object.h"
#include "lib/base/files.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Task = DownloadTaskObject;
using Members = TransferTaskMembers<DownloadTaskObject>;

constexpr const char* kFailedToGetDownloadTask = "failed to get downloadTask.";
constexpr const char* kSetDownloadTaskError = "set downloadTask property error.";
constexpr const char* kIllegalTargetName = "illegal FileName.";
constexpr const char* kNoUrlOrFileName = "URL or fileName is null";

ScriptCallResult Answer(GRef<JSCValue> value) { return ScriptCallResult::Return(std::move(value)); }

template <auto Read>
ScriptCallResult Number(Task& task, JSCContext* context, const std::string&) {
  return Answer(GRef<JSCValue>(jsc_value_new_number(context, static_cast<double>((task.task().*Read)()))));
}

template <auto Read>
ScriptCallResult Flag(Task& task, JSCContext* context, const std::string&) {
  return Answer(GRef<JSCValue>(jsc_value_new_boolean(context, (task.task().*Read)())));
}

template <auto Read>
ScriptCallResult Text(Task& task, JSCContext* context, const std::string&) {
  return Answer(NewScriptString(context, (task.task().*Read)()));
}

// url and fileName go to the task, which keeps them while it runs.
std::optional<std::string> SetAddress(Task& task, JSCContext*, const std::string& name, JSCValue* value) {
  if (task.task().busy()) return std::nullopt;
  if (name == "fileName") {
    const std::string path = jsc_value_is_string(value) ? ScriptStringToUtf8(value) : std::string();
    if (!CreatePathOnDisk(path)) return kIllegalTargetName;
    task.task().SetProperty(name, path);
  } else {
    task.task().SetProperty(name, ScriptStringToUtf8(value));
  }
  return std::nullopt;
}

template <void (DownloadTask::*Write)(const std::string&)>
std::optional<std::string> SetText(Task& task, JSCContext*, const std::string&, JSCValue* value) {
  (task.task().*Write)(ScriptStringToUtf8(value));
  return std::nullopt;
}

ScriptCallResult Start(Task& task, const ScriptCall& call) {
  if (task.url().empty() || task.fileName().empty()) throw ScriptError(kNoUrlOrFileName);
  // A start while the task runs is refused by the task itself and changes nothing.
  task.task().Start();
  return Members::True(call.context);
}

// Calls the listener of the event, in the context it was made in, with the task's script object
// and the event's value. A task that was removed, or an event without a listener, calls nothing.
void DeliverDownloadEvent(DownloadTask& task, const DownloadEvent& event) {
  const std::string id = task.id();
  std::function<GRef<JSCValue>(JSCContext*)> second;
  if (event.name == kDownloadRedirect) {
    second = [url = event.text](JSCContext* context) { return NewScriptString(context, url); };
  } else if (event.name != kDownloadComplete) {
    second = [number = event.number](JSCContext* context) {
      return GRef<JSCValue>(jsc_value_new_number(context, static_cast<double>(number)));
    };
  }
  CallTaskListener(
      {ObjectKind::kDownloadTask, id, event.name},
      [id](JSCContext* context) {
        AppObject* app = AppObjectInstance();
        std::shared_ptr<DownloadTaskObject> object = app ? app->downloadTaskObjects().Find(id) : nullptr;
        return object ? object->MakeV8Object(context) : GRef<JSCValue>();
      },
      second);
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
        {"state", &Number<&DownloadTask::state>, nullptr},
        {"statusCode", &Number<&DownloadTask::statusCode>, nullptr},
        {"range", &Number<&DownloadTask::range>, nullptr},
        {"dataLength", &Number<&DownloadTask::dataLength>, nullptr},
        {"receivedLength", &Number<&DownloadTask::receivedLength>, nullptr},
        {"headers", &Text<&DownloadTask::ResponseHeaderText>, nullptr},
        {"supportRange", &Flag<&DownloadTask::supportRange>, nullptr},
        {"working", &Flag<&DownloadTask::working>, nullptr},
        {"url", &Text<&DownloadTask::url>, &SetAddress},
        {"fileName", &Text<&DownloadTask::fileName>, &SetAddress},
        // Write-only: read as undefined.
        {"method", nullptr, &SetText<&DownloadTask::SetMethod>},
        {"header", nullptr, &SetText<&DownloadTask::SetHeaderText>},
        {"cookie", nullptr, &SetText<&DownloadTask::SetCookie>},
        {"postContent", nullptr, &SetText<&DownloadTask::SetPostContent>},
    };
    made.properties.insert(made.properties.end(), members.begin(), members.end());
    made.methods = Members::Methods(&Start);
    return made;
  }();
  return kind;
}

}  // namespace duvo3
