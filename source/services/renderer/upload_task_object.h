// An upload task that a script made, known by its task id (32 hex digits): the script object
// `ut` of one UploadTask. Nothing is sent until the script starts it.
#pragma once

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/upload_transfer.h"

namespace duvo3 {

class UploadTaskObject : public ScriptWrapper<UploadTaskObject, ObjectKind::kUploadTask> {
 public:
  // Makes the task; its events reach the listeners of this process.
  UploadTaskObject(std::string taskId, std::string url, std::string fileName);

  const std::string& taskId() const { return name(); }
  UploadTask& task() const { return *task_; }
  std::string url() const { return task_->url(); }
  std::string fileName() const { return task_->fileName(); }

  static const ScriptObjectKind<UploadTaskObject>& ScriptKind();

 private:
  std::shared_ptr<UploadTask> task_;
};

// The texts of `ut`.
inline constexpr const char* kUploadTaskGoneText = "failed to get uploadTask.";
inline constexpr const char* kUploadTaskGetErrorText = "get ut property error.";
inline constexpr const char* kUploadTaskSetErrorText = "set uploadTask property error.";

}  // namespace duvo3
