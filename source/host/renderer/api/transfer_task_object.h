// A download or upload task that a script made, known by its task id (32 hex digits). Nothing
// is transferred until the script starts it.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"

namespace duvo3 {

class TransferTaskObject : public ApiObject {
 public:
  TransferTaskObject(std::string taskId, std::string url, std::string fileName)
      : ApiObject(0, std::move(taskId)), url_(std::move(url)), fileName_(std::move(fileName)) {}

  const std::string& taskId() const { return name(); }
  const std::string& url() const { return url_; }
  const std::string& fileName() const { return fileName_; }

 private:
  std::string url_;
  std::string fileName_;
};

class DownloadTaskObject : public TransferTaskObject,
                           public std::enable_shared_from_this<DownloadTaskObject> {
 public:
  using TransferTaskObject::TransferTaskObject;
  // The task's script object in this context (kind "dt"), built on first use.
  GRef<JSCValue> MakeDownloadTaskV8Object(JSCContext* context);
  static const ScriptObjectKind<DownloadTaskObject>& ScriptKind();
};

class UploadTaskObject : public TransferTaskObject,
                         public std::enable_shared_from_this<UploadTaskObject> {
 public:
  using TransferTaskObject::TransferTaskObject;
  // The task's script object in this context (kind "ut"), built on first use.
  GRef<JSCValue> MakeUploadTaskV8Object(JSCContext* context);
  static const ScriptObjectKind<UploadTaskObject>& ScriptKind();
};

// The events of each kind of task, kept in the ListenerMap under the task's own-named key.
inline constexpr const char* kDownloadTaskEvents[] = {"OnStateChange", "OnReceiveData", "OnComplete",
                                                      "OnError", "OnRedirect"};
inline constexpr const char* kUploadTaskEvents[] = {"OnStateChange", "OnSendData", "OnComplete",
                                                    "OnError", "OnRedirect"};

}  // namespace duvo3
