// A download or upload task that a script made, known by its task id (32 hex digits). Nothing
// is transferred until the script starts it.
#pragma once

#include <memory>
#include <string>

#include "host/renderer/api/api_object.h"
#include "services/renderer/download_transfer.h"

namespace duvo3 {

template <typename Derived, ObjectKind Kind>
class TransferTaskObject : public ScriptWrapper<Derived, Kind> {
 public:
  TransferTaskObject(std::string taskId, std::string url, std::string fileName)
      : ScriptWrapper<Derived, Kind>(0, std::move(taskId)), url_(std::move(url)),
        fileName_(std::move(fileName)) {}

  const std::string& taskId() const { return this->name(); }
  const std::string& url() const { return url_; }
  const std::string& fileName() const { return fileName_; }

  // The task id is the one member both kinds show from the start; the transfer's own
  // members join this table with the transfers.
  static const ScriptObjectKind<Derived>& ScriptKind() {
    static const ScriptObjectKind<Derived> kind = [] {
      ScriptObjectKind<Derived> made = NewServiceKind<Derived>(KindWord(Kind));
      made.properties.push_back({"id", &TaskId, nullptr});
      return made;
    }();
    return kind;
  }

 private:
  static ScriptCallResult TaskId(Derived& task, JSCContext* context, const std::string&);

  std::string url_;
  std::string fileName_;
};

// The script's side of a DownloadTask: its members and texts (download_task_object.cpp), and
// the delivery of its events to the listeners of the page that added them.
class DownloadTaskObject : public TransferTaskObject<DownloadTaskObject, ObjectKind::kDownloadTask> {
 public:
  DownloadTaskObject(std::string taskId, std::string url, std::string fileName);

  DownloadTask& task() const { return *task_; }
  // The task's present address and target (the first run resolves a folder to its file).
  std::string url() const { return task_->url(); }
  std::string fileName() const { return task_->fileName(); }

  static const ScriptObjectKind<DownloadTaskObject>& ScriptKind();

 private:
  std::shared_ptr<DownloadTask> task_;
};

// The events of each kind of task, kept in the ListenerMap under (kind, task id, event).
inline constexpr const char* kDownloadTaskEvents[] = {"OnStateChange", "OnReceiveData", "OnComplete",
                                                      "OnError", "OnRedirect"};
inline constexpr const char* kUploadTaskEvents[] = {"OnStateChange", "OnSendData", "OnComplete",
                                                    "OnError", "OnRedirect"};

}  // namespace duvo3
