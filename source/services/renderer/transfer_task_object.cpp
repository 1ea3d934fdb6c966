/*
 * Defines the getter behind a task's `id` property. It instantiates the template for download
 * tasks in this file.
 */
#include "services/renderer/transfer_task_object.h"

#include "lib/script/script_value.h"

namespace duvo3 {

template <typename Derived, ObjectKind Kind>
ScriptCallResult TransferTaskObject<Derived, Kind>::TaskId(Derived& task, JSCContext* context,
                                                           const std::string&) {
  // The id is the wrapper's name.
  return ScriptCallResult::Return(NewScriptString(context, task.taskId()));
}

template class TransferTaskObject<DownloadTaskObject, ObjectKind::kDownloadTask>;

}  // namespace duvo3
