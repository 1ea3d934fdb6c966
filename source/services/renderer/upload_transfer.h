// An upload task: one local file posted to a URL as a multipart form (one part "file") on a
// thread of its own, its progress reported as events on the thread that runs the page's
// scripts. The task lives in the render process whose script made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "services/renderer/transfer_common.h"

namespace duvo3 {

// The events of an upload, in the order a successful one raises them first.
inline constexpr const char* kUploadStateChange = "OnStateChange";
inline constexpr const char* kUploadSendData = "OnSendData";
inline constexpr const char* kUploadRedirect = "OnRedirect";
inline constexpr const char* kUploadComplete = "OnComplete";
inline constexpr const char* kUploadError = "OnError";

using UploadEvent = TransferEvent;

class UploadTask : public std::enable_shared_from_this<UploadTask> {
 public:
  // Runs on the script thread for each event.
  using EventSink = std::function<void(UploadTask& task, const UploadEvent& event)>;

  UploadTask(std::string id, std::string url, std::string fileName);

  // ---- Script thread ----
  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
  // Ignored while the task is Started (between the file check and the first bytes sent). A new
  // url raises "OnRedirect"; the request under way keeps its own copies of both.
  void SetUrl(const std::string& url);
  void SetFileName(const std::string& fileName);
  // An existing name keeps its first value.
  void SetRequestHeader(const std::string& name, const std::string& value);
  void SetCookie(const std::string& cookie);
  // Starts the upload on its own thread; does nothing while one of this task runs.
  void Start();
  // Asks a running upload to stop (states Started to Transferring); otherwise nothing.
  void Cancel();

  const std::string& id() const { return id_; }
  std::string url() const;
  std::string fileName() const;
  std::map<std::string, std::string> requestHeaders() const;
  int state() const { return state_.load(); }
  int statusCode() const { return statusCode_.load(); }
  std::int64_t dataLength() const { return dataLength_.load(); }
  std::int64_t sentLength() const { return sentLength_.load(); }
  bool working() const { return working_.load(); }

 private:
  struct Request;

  void Run();
  void Perform(const Request& request);
  void SetState(int state);
  void Post(const char* event);
  static int Progress(void* self, std::int64_t, std::int64_t, std::int64_t uploadTotal,
                      std::int64_t uploaded);

  const std::string id_;
  mutable std::mutex mutex_;  // guards the texts and headers, which a start copies
  std::string url_;
  std::string fileName_;
  std::map<std::string, std::string> requestHeaders_;
  std::string cookie_;

  std::atomic<int> state_{0};
  std::atomic<int> statusCode_{0};
  std::atomic<std::int64_t> dataLength_{0};
  std::atomic<std::int64_t> sentLength_{0};
  std::atomic<bool> working_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> running_{false};  // from Start to the end of the run: refuses a second start
  // The run's last event (error or completion), posted only once the run has ended, so that a
  // start from its listener (or right after it) is not refused as a start while it runs. The
  // run's own thread alone touches it.
  const char* endEvent_ = nullptr;
  std::int64_t lastProgressMs_ = 0;    // the transfer thread's alone

  EventSink sink_;
};

}  // namespace duvo3
