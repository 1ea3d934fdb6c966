// A download task: one URL fetched with libcurl into one file, on a worker thread of its own,
// its progress reported as events on the page's script thread.
//
// The task is made and driven on the script thread; the worker writes the state and counters
// (atomics) and the resolved file name and response header lines (under the task's mutex), so
// the script thread may read them at any moment of a transfer.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/renderer/transfer_common.h"

namespace duvo3 {

// The events of a download task, in the order the task's script object lists them.
inline constexpr const char* kDownloadStateChange = "OnStateChange";
inline constexpr const char* kDownloadReceiveData = "OnReceiveData";
inline constexpr const char* kDownloadComplete = "OnComplete";
inline constexpr const char* kDownloadError = "OnError";
inline constexpr const char* kDownloadRedirect = "OnRedirect";

// "OnReceiveData" comes at most this often (plus once when the last byte arrived).
inline constexpr std::int64_t kReceiveDataIntervalMs = 200;

class DownloadTask;

using DownloadEvent = TransferEvent;

// Runs on the script thread for every event of a task.
using DownloadEventSink = std::function<void(DownloadTask& task, const DownloadEvent& event)>;

class DownloadTask : public std::enable_shared_from_this<DownloadTask> {
 public:
  DownloadTask(std::string id, std::string url, std::string fileName, DownloadEventSink sink);
  DownloadTask(const DownloadTask&) = delete;
  DownloadTask& operator=(const DownloadTask&) = delete;

  // ---- Reads, from any thread ----
  const std::string& id() const { return id_; }
  std::string url() const;
  std::string fileName() const;
  TransferState state() const { return state_.load(); }
  int statusCode() const { return statusCode_.load(); }
  std::int64_t range() const { return range_.load(); }
  std::int64_t dataLength() const { return dataLength_.load(); }
  std::int64_t receivedLength() const { return receivedLength_.load(); }
  bool supportRange() const { return supportRange_.load(); }
  bool working() const { return working_.load(); }
  // From Start until the worker has finished: the task refuses a second start and keeps its
  // url and file name.
  bool busy() const { return busy_.load(); }
  // Every response header line of the probes so far, each followed by "\r\n".
  std::string ResponseHeaderText() const;

  // ---- Script thread ----
  // "url": a new value resets the task and posts "OnRedirect"; "fileName": the target. Other
  // names, equal values and calls while busy change nothing.
  void SetProperty(const std::string& name, const std::string& value);
  // The earlier value of a name stays.
  void SetRequestHeader(const std::string& name, const std::string& value);
  // Lines "Name: value" separated by any run of CR and LF; the value begins two characters
  // after the first colon. A line without a colon is skipped; a line that ends in its first
  // colon throws an Error after the lines before it were taken.
  void SetHeaderText(const std::string& text);
  void SetCookie(const std::string& text);
  void SetMethod(const std::string& text);
  void SetPostContent(const std::string& text);
  // Starts the transfer on a worker thread of its own, which holds the task until it ends;
  // false (and nothing done) while one runs.
  bool Start();
  // Makes a transfer in state 2 or 3 stop (state 6); does nothing in other states.
  void Cancel();

 private:
  struct Request;  // what one run sends, copied when it begins
  // What the main request's answer says of itself, gathered from its header lines.
  struct Answer {
    int status = 0;
    std::string etag;
    std::string lastModified;
    std::int64_t rangeStart = -1;  // the first byte of a Content-Range; -1 without one
    std::int64_t rangeTotal = -1;  // the whole length a Content-Range gives; -1 without one
    bool taken = false;            // its headers ended and the file was made ready for its body
  };
  // How a run ended: silently (no handle), or in state_, which it may have changed.
  struct Ending {
    bool silent = false;
    bool stateChanged = false;
  };

  // What tells whether a file that stands may be continued: whether the server takes ranges,
  // and the resource's whole length.
  struct Continuable {
    bool ranges = false;
    std::int64_t length = 0;
  };
  // The file a run made, for its removal when the run fails without writing into it.
  struct MadeFile {
    std::string path;    // empty: the run made none
    std::string folder;  // the folder target it was made in; empty for a file the application named
    dev_t device = 0;
    ino_t inode = 0;
  };

  void Run();
  void Reset();
  Request TakeRequest() const;
  void Probe(const Request& request);
  // Takes one response header line into the task: its header lines, state 2, the ranges and the
  // length. True when it ends the final answer's headers.
  bool TakeHeaderLine(const char* buffer, std::size_t length);
  // The file the application named (or an earlier run made); nullopt for a folder target.
  std::optional<std::string> NamedTarget() const;
  // The file the run writes to, made ready; empty when a folder target took no file.
  std::string ResolveTargetPath();
  // Notes the file at `path` as made by this run.
  void NoteMadeFile(const std::string& path, const std::string& folder);
  // After a failed run: the file it made goes when it is still empty, and a folder target
  // names no file any more.
  void RemoveEmptyMadeFile();
  std::string ServerFileName() const;
  // The request's handle with what the probe and the main request share; null when libcurl
  // cannot make one.
  CURL* NewHandle(const Request& request, curl_slist** headerList) const;
  Ending PerformDownload(const Request& request, const Continuable& continuable);
  // Opens the file for the answer once its headers are in, where the run could not before (a
  // POST names it only then); false when it cannot be opened.
  bool OpenForAnswer();
  // Decides, once the main request's answer has its headers, what its body does to the file.
  void TakeAnswer();
  void SetState(TransferState state);
  // Keeps the first reason the target file refused the body (an errno value).
  void NoteWriteError(int error);
  void Post(const char* event, std::int64_t number = 0, std::string text = std::string());

  static std::size_t OnHeaderLine(char* buffer, std::size_t size, std::size_t count, void* self);
  static std::size_t OnAnswerLine(char* buffer, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  const std::string id_;
  const DownloadEventSink sink_;

  mutable std::mutex mutex_;  // guards the strings and maps below
  std::string url_;
  std::string fileName_;
  // The file an earlier run made for a server's name in a folder target; while fileName_ names
  // it, runs write to it as to a file the application named.
  std::string chosenPath_;
  std::vector<std::string> headerLines_;
  std::map<std::string, std::string> requestHeaders_;
  std::string cookie_;
  std::string method_;
  std::string postContent_;

  std::atomic<TransferState> state_{kTransferIdle};
  std::atomic<int> statusCode_{0};
  std::atomic<std::int64_t> range_{0};
  std::atomic<std::int64_t> dataLength_{0};
  std::atomic<std::int64_t> receivedLength_{0};
  std::atomic<bool> supportRange_{false};
  std::atomic<bool> working_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> busy_{false};

  // Worker only.
  bool probeInterim_ = false;  // the latest answer is an interim (1xx) one
  // A POST run: no probe, its own answer's header lines are taken as a probe's, and the file
  // is opened once they are in.
  bool answerIsProbe_ = false;
  const char* fileMode_ = "wb+";
  bool openFailed_ = false;  // the file the answer needed could not be opened: the run fails
  MadeFile made_;
  std::FILE* fileStream_ = nullptr;
  std::int64_t lastProgressMs_ = 0;
  std::int64_t resumeFrom_ = 0;  // the offset the main request asked to continue from; 0: none
  Answer answer_;
  // The answer's body is not what the file needs (an error or another range answering a
  // resume): it is read and dropped, and the file stays as it was.
  bool dropBody_ = false;
  // Why the file took no more of the body (a full disk, say); empty while it took all.
  std::string writeError_;
};

}  // namespace duvo3
