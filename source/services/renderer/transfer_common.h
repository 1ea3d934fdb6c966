// What download and upload transfers share: their states, the lock that makes the transfers of
// one kind take turns across the user's processes, the hand-over of their events to the
// thread that runs the page's scripts, and the TLS checking of their requests.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lib/messaging/event_schema.h"

namespace duvo3 {

// The `state` of a download or upload task.
enum TransferState : int {
  kTransferIdle = 0,
  kTransferStarted = 1,          // uploads only: the source file is readable
  kTransferHeadersReceived = 2,  // downloads only: the probe's first header line came
  kTransferTransferring = 3,
  kTransferCompleted = 4,
  kTransferFailed = 5,
  kTransferStopped = 6,
};

// One event of a task as the script thread receives it, with the value it carries, taken when
// it was posted so that a listener sees every state in turn: the new state (OnStateChange), the
// bytes so far (OnReceiveData, OnSendData), the HTTP status (OnError), the new url (OnRedirect);
// OnComplete carries none.
struct TransferEvent {
  std::string name;
  std::int64_t number = 0;
  std::string text;  // OnRedirect
};

// What each event of a task gives its listener after the task's object: a kInt item is the
// event's number, a kText item its text. Events of both kinds of task.
std::span<const EventSchema> TransferEventSchemas();

// The lock names of the two kinds of transfer.
inline constexpr const char* kDownloadTransferLock = "DtMutex";
inline constexpr const char* kUploadTransferLock = "UtMutex";
// How long a transfer waits for the others of its kind in the user's processes before it
// goes on without the lock.
inline constexpr std::chrono::milliseconds kTransferLockWait{3000};

// Holds the named lock of one kind of transfer, shared by every process of the user: an
// exclusive flock on a file of that name in the user's private folder (PrivateFolder), waited
// for at most `wait`; after that, or at once when there is no such folder, the holder goes on
// without it (held() false). A lock whose process died
// is free. Released when the holder goes.
class NamedTransferLock {
 public:
  NamedTransferLock(const std::string& name, std::chrono::milliseconds wait);
  ~NamedTransferLock();
  NamedTransferLock(const NamedTransferLock&) = delete;
  NamedTransferLock& operator=(const NamedTransferLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Runs `task` on the thread that runs this process's page scripts (the default main context),
// later and without waiting, from any thread.
void PostToScriptThread(std::function<void()> task);

// The extra header lines of a request: "Name: value" in name order, then "Cookie: " + cookie
// when there is a cookie.
std::vector<std::string> RequestHeaderLines(const std::map<std::string, std::string>& headers,
                                            const std::string& cookie);

// Wall-clock time in milliseconds since 1970.
std::int64_t WallClockMs();

// libcurl's functions that the transfers use. The library and its TLS, LDAP and SSH libraries
// are opened by the first transfer of the process, not with the web extension: loading them
// cost every new window's web process about 20 ms before its page could start, and most pages
// never transfer anything.
struct CurlLibrary {
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
  curl_mime* (*mime_init)(CURL*) = nullptr;
  void (*mime_free)(curl_mime*) = nullptr;
  curl_mimepart* (*mime_addpart)(curl_mime*) = nullptr;
  CURLcode (*mime_name)(curl_mimepart*, const char*) = nullptr;
  CURLcode (*mime_filedata)(curl_mimepart*, const char*) = nullptr;
};

// The library, opened on the first call from any thread. Its functions are there whenever
// NewCurlHandle gave a handle.
const CurlLibrary& Curl();

// A new easy handle, or null when libcurl cannot be opened (the transfer then fails as one
// whose handle could not be made).
CURL* NewCurlHandle();

// Sets the TLS checking of a request: peers and host names are verified unless the
// installation asks to ignore certificate errors (SetTransfersIgnoreCertificateErrors).
void ApplyTransferTls(CURL* handle);
void SetTransfersIgnoreCertificateErrors(bool ignore);
bool TransfersIgnoreCertificateErrors();

}  // namespace duvo3
