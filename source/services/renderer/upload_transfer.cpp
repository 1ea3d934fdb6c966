#include "services/renderer/upload_transfer.h"

#include <curl/curl.h>

#include <chrono>
#include <thread>
#include <utility>
#include <type_traits>
#include <vector>

#include "lib/base/callback_guard.h"
#include "lib/base/files.h"
#include "services/renderer/transfer_common.h"

namespace duvo3 {

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "the progress callback's counts");

namespace {

// The least time between two "OnSendData" of one task.
constexpr std::int64_t kProgressIntervalMs = 200;

struct CurlHandle {
  CURL* handle = NewCurlHandle();
  ~CurlHandle() {
    if (handle != nullptr) Curl().easy_cleanup(handle);
  }
};

struct CurlMime {
  curl_mime* mime;
  explicit CurlMime(CURL* handle) : mime(Curl().mime_init(handle)) {}
  ~CurlMime() { Curl().mime_free(mime); }
};

struct CurlHeaderList {
  curl_slist* list = nullptr;
  ~CurlHeaderList() { Curl().slist_free_all(list); }
};

}  // namespace

// What one run sends: copied when the run begins, once the upload has its turn, so writes of
// the task during the run change the task only.
struct UploadTask::Request {
  std::string url;
  std::string fileName;
  std::vector<std::string> headerLines;  // "Name: value", then the cookie line
};

UploadTask::UploadTask(std::string id, std::string url, std::string fileName)
    : id_(std::move(id)), url_(std::move(url)), fileName_(std::move(fileName)) {}

void UploadTask::SetUrl(const std::string& url) {
  if (state() == kTransferStarted) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (url == url_) return;
    url_ = url;
  }
  Post(kUploadRedirect);
}

void UploadTask::SetFileName(const std::string& fileName) {
  if (state() == kTransferStarted) return;
  std::lock_guard<std::mutex> lock(mutex_);
  fileName_ = fileName;
}

void UploadTask::SetRequestHeader(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  requestHeaders_.emplace(name, value);
}

void UploadTask::SetCookie(const std::string& cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  cookie_ = cookie;
}

std::string UploadTask::url() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

std::string UploadTask::fileName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fileName_;
}

std::map<std::string, std::string> UploadTask::requestHeaders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestHeaders_;
}

void UploadTask::Start() {
  if (state() == kTransferStarted) return;
  bool idle = false;
  if (!running_.compare_exchange_strong(idle, true)) return;
  std::thread([self = shared_from_this()] {
    // Nothing the run throws may end the page's process; a run that failed inside ends idle.
    GuardCallback("UploadTask::Run", [&] {
      NamedTransferLock lock(kUploadTransferLock, kTransferLockWait);
      self->Run();
    });
    // The last event is taken before the task can be started again: a new run writes it.
    const char* end = std::exchange(self->endEvent_, nullptr);
    self->working_ = false;
    self->running_ = false;
    if (end != nullptr) self->Post(end);
  }).detach();
}

void UploadTask::Cancel() {
  const int now = state();
  if (now == kTransferStarted || now == kTransferHeadersReceived || now == kTransferTransferring) {
    cancelled_ = true;
  }
}

void UploadTask::Run() {
  state_ = kTransferIdle;
  statusCode_ = 0;
  dataLength_ = 0;
  sentLength_ = 0;
  working_ = false;
  cancelled_ = false;
  Request request;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    request = {url_, fileName_, RequestHeaderLines(requestHeaders_, cookie_)};
  }
  if (!CanOpenFile(request.fileName)) {
    SetState(kTransferFailed);
    endEvent_ = kUploadError;
    return;
  }
  SetState(kTransferStarted);
  working_ = true;
  Perform(request);
  working_ = false;
}

void UploadTask::Perform(const Request& request) {
  CurlHandle curl;
  if (curl.handle == nullptr) return;
  CurlMime form(curl.handle);
  curl_mimepart* part = Curl().mime_addpart(form.mime);
  Curl().mime_name(part, "file");
  // libcurl names the part after the file's base name and types it by its extension
  // (application/octet-stream when it knows none).
  Curl().mime_filedata(part, request.fileName.c_str());

  Curl().easy_setopt(curl.handle, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(curl.handle, CURLOPT_XFERINFOFUNCTION, &UploadTask::Progress);
  Curl().easy_setopt(curl.handle, CURLOPT_XFERINFODATA, this);
  Curl().easy_setopt(curl.handle, CURLOPT_URL, request.url.c_str());
  Curl().easy_setopt(curl.handle, CURLOPT_MIMEPOST, form.mime);
  ApplyTransferTls(curl.handle);
  CurlHeaderList headers;
  for (const std::string& line : request.headerLines) headers.list = Curl().slist_append(headers.list, line.c_str());
  if (headers.list != nullptr) Curl().easy_setopt(curl.handle, CURLOPT_HTTPHEADER, headers.list);

  const CURLcode result = Curl().easy_perform(curl.handle);
  int end = kTransferFailed;
  if (result == CURLE_OK) {
    long status = 0;
    Curl().easy_getinfo(curl.handle, CURLINFO_RESPONSE_CODE, &status);
    statusCode_ = static_cast<int>(status);
    // Every success status completes: 201 Created and 204 No Content are answers to a post.
    if (status >= 200 && status < 300) {
      Post(kUploadSendData);
      end = kTransferCompleted;
    }
  } else if (result == CURLE_ABORTED_BY_CALLBACK) {
    end = kTransferStopped;
  }
  // Before the last events: their listeners read the task as ended, as a download's do.
  working_ = false;
  SetState(end);
  if (end == kTransferFailed) endEvent_ = kUploadError;
  if (end == kTransferCompleted) endEvent_ = kUploadComplete;
}

int UploadTask::Progress(void* self, std::int64_t, std::int64_t, std::int64_t uploadTotal,
                         std::int64_t uploaded) {
  // A failure inside breaks the upload off rather than crossing into libcurl.
  return GuardCallback(
      "UploadTask::Progress",
      [&] {
        auto& task = *static_cast<UploadTask*>(self);
        if (task.cancelled_) return 1;
        if (uploaded == 0) return 0;
        task.SetState(kTransferTransferring);
        task.dataLength_ = uploadTotal;
        task.sentLength_ = uploaded;
        const std::int64_t now = WallClockMs();
        if (task.lastProgressMs_ == 0) {
          task.lastProgressMs_ = now;
        } else if (now - task.lastProgressMs_ >= kProgressIntervalMs) {
          task.Post(kUploadSendData);
          task.lastProgressMs_ = now;
        }
        return 0;
      },
      1);
}

void UploadTask::SetState(int state) {
  if (state_.exchange(state) != state) Post(kUploadStateChange);
}

void UploadTask::Post(const char* name) {
  UploadEvent event{name};
  if (event.name == kUploadStateChange) event.number = state();
  if (event.name == kUploadSendData) event.number = sentLength();
  if (event.name == kUploadError) event.number = statusCode();
  if (event.name == kUploadRedirect) event.text = url();
  PostToScriptThread([self = shared_from_this(), event = std::move(event)] {
    if (self->sink_) self->sink_(*self, event);
  });
}

}  // namespace duvo3
