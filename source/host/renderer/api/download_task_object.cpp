// dt: the script object of a download task, as one table of members in their documented order,
// and the delivery of the task's events to the listener of each event.
#include <jsc/jsc.h>

#include "host/renderer/api/app_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/transfer_task_object.h"
#include "lib/base/files.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Task = DownloadTaskObject;
using A = ArgType;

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

ScriptCallResult True(const ScriptCall& call) {
  return Answer(GRef<JSCValue>(jsc_value_new_boolean(call.context, TRUE)));
}

std::string StringArgument(const ScriptCall& call, std::size_t index) {
  return ScriptStringToUtf8(call.arguments[index]);
}

ScriptCallResult Start(Task& task, const ScriptCall& call) {
  if (task.url().empty() || task.fileName().empty()) throw ScriptError(kNoUrlOrFileName);
  // A start while the task runs is refused by the task itself and changes nothing.
  task.task().Start();
  return True(call);
}

ScriptCallResult Cancel(Task& task, const ScriptCall& call) {
  task.task().Cancel();
  return True(call);
}

ScriptCallResult SetRequestHeader(Task& task, const ScriptCall& call) {
  task.task().SetRequestHeader(StringArgument(call, 0), StringArgument(call, 1));
  return True(call);
}

ScriptCallResult AddListener(Task& task, const ScriptCall& call) {
  ScriptListeners().Set({ObjectKind::kDownloadTask, task.taskId(), StringArgument(call, 0)},
                        GRef<JSCValue>::Retain(call.arguments[1]));
  return True(call);
}

ScriptCallResult RemoveListener(Task& task, const ScriptCall& call) {
  ScriptListeners().Erase({ObjectKind::kDownloadTask, task.taskId(), StringArgument(call, 0)});
  return True(call);
}

// Calls the listener of the event, in the context it was made in, with the task's script object
// and the event's value. A task that was removed, or an event without a listener, calls nothing.
void DeliverDownloadEvent(DownloadTask& task, const DownloadEvent& event) {
  GRef<JSCValue> function = ScriptListeners().Find({ObjectKind::kDownloadTask, task.id(), event.name});
  AppObject* app = AppObjectInstance();
  if (!function || app == nullptr) return;
  std::shared_ptr<DownloadTaskObject> wrapper = app->downloadTaskObjects().Find(task.id());
  if (!wrapper) return;
  JSCContext* context = jsc_value_get_context(function.get());
  ScriptExceptionScope scope(context);  // what the listener throws is the page's own business
  std::vector<GRef<JSCValue>> arguments;
  arguments.push_back(wrapper->MakeV8Object(context));
  if (event.name == kDownloadRedirect) {
    arguments.push_back(NewScriptString(context, event.text));
  } else if (event.name != kDownloadComplete) {
    arguments.push_back(GRef<JSCValue>(jsc_value_new_number(context, static_cast<double>(event.number))));
  }
  std::vector<JSCValue*> raw;
  for (const GRef<JSCValue>& argument : arguments) raw.push_back(argument.get());
  GRef<JSCValue> ignored(jsc_value_function_callv(function.get(), static_cast<guint>(raw.size()), raw.data()));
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
    made.methods = {
        {"start", ArgCheck::None(), &Start},
        {"cancel", ArgCheck::None(), &Cancel},
        {"setRequestHeader", ArgCheck::Exactly({A::kString, A::kString}), &SetRequestHeader},
        {"addListener", ArgCheck::Exactly({A::kString, A::kFunction}), &AddListener},
        {"removeListener", ArgCheck::Exactly({A::kString}), &RemoveListener},
    };
    return made;
  }();
  return kind;
}

}  // namespace duvo3
