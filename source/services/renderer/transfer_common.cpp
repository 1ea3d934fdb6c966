#include "services/renderer/transfer_common.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <atomic>

#include "lib/base/file_lock.h"
#include "lib/base/shared_library.h"
#include "lib/base/text.h"
#include "lib/script/idle_work.h"
#include "platform/shm/object_names.h"

namespace duvo3 {

std::span<const EventSchema> TransferEventSchemas() {
  static const std::vector<EventSchema> schemas = {
      {"OnStateChange", {EventItem::kInt}, {0}},
      {"OnReceiveData", {EventItem::kInt}, {0}},
      {"OnSendData", {EventItem::kInt}, {0}},
      {"OnError", {EventItem::kInt}, {0}},
      {"OnRedirect", {EventItem::kText}, {0}},
      {"OnComplete", {}, {}},
  };
  return schemas;
}

namespace {

std::atomic<bool> g_ignoreCertificateErrors{false};

}  // namespace

NamedTransferLock::NamedTransferLock(const std::string& name, std::chrono::milliseconds wait) {
  // Only in the folder nobody else may enter: another user who could place the file (or a
  // link in its place) could hold every transfer back or make this user create files.
  const std::string folder = PrivateFolder();
  if (folder.empty()) return;
  const std::string path = folder + "/duvo3-" + name + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  held_ = LockExclusiveWithin(fd_, wait);
}

NamedTransferLock::~NamedTransferLock() {
  // Closing the descriptor frees the lock; a holder that timed out only closes its file.
  if (fd_ >= 0) ::close(fd_);
}

void PostToScriptThread(std::function<void()> task) {
  RunWhenIdle("PostToScriptThread", std::move(task), G_PRIORITY_DEFAULT);
}

std::vector<std::string> RequestHeaderLines(const std::map<std::string, std::string>& headers,
                                            const std::string& cookie) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : headers) lines.push_back(name + ": " + value);
  if (!cookie.empty()) lines.push_back("Cookie: " + cookie);
  return lines;
}

std::int64_t WallClockMs() { return static_cast<std::int64_t>(NowMillis()); }

namespace {

// The library's name with its ABI version: the one the headers describe.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

CurlLibrary OpenCurl() {
  CurlLibrary curl;
  // Nothing is filled unless all are there: such a library makes no handle at all.
  OpenLibraryFunctions(
      kCurlLibraryName, {{"curl_easy_init", FunctionSlot(curl.easy_init)},
                         {"curl_easy_setopt", FunctionSlot(curl.easy_setopt)},
                         {"curl_easy_perform", FunctionSlot(curl.easy_perform)},
                         {"curl_easy_getinfo", FunctionSlot(curl.easy_getinfo)},
                         {"curl_easy_cleanup", FunctionSlot(curl.easy_cleanup)},
                         {"curl_slist_append", FunctionSlot(curl.slist_append)},
                         {"curl_slist_free_all", FunctionSlot(curl.slist_free_all)},
                         {"curl_mime_init", FunctionSlot(curl.mime_init)},
                         {"curl_mime_free", FunctionSlot(curl.mime_free)},
                         {"curl_mime_addpart", FunctionSlot(curl.mime_addpart)},
                         {"curl_mime_name", FunctionSlot(curl.mime_name)},
                         {"curl_mime_filedata", FunctionSlot(curl.mime_filedata)}});
  return curl;
}

}  // namespace

const CurlLibrary& Curl() {
  static const CurlLibrary library = OpenCurl();
  return library;
}

CURL* NewCurlHandle() {
  const CurlLibrary& curl = Curl();
  return curl.easy_init != nullptr ? curl.easy_init() : nullptr;
}

void ApplyTransferTls(CURL* handle) {
  bool verify = !TransfersIgnoreCertificateErrors();
  Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
  Curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
}

void SetTransfersIgnoreCertificateErrors(bool ignore) { g_ignoreCertificateErrors = ignore; }
bool TransfersIgnoreCertificateErrors() { return g_ignoreCertificateErrors.load(); }

}  // namespace duvo3
