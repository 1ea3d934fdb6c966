#include "services/renderer/transfer_common.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "lib/base/callback_guard.h"
#include "lib/base/text.h"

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

// How often a waiting holder tries the lock again: flock has no wait with a time-out.
constexpr std::chrono::milliseconds kLockPoll{20};

std::atomic<bool> g_ignoreCertificateErrors{false};

}  // namespace

NamedTransferLock::NamedTransferLock(const std::string& name, std::chrono::milliseconds wait) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/duvo3-" + name + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kLockPoll);
  }
}

NamedTransferLock::~NamedTransferLock() {
  // Closing the descriptor frees the lock; a holder that timed out only closes its file.
  if (fd_ >= 0) ::close(fd_);
}

void PostToScriptThread(std::function<void()> task) {
  auto* moved = new std::function<void()>(std::move(task));
  // An idle source, not g_main_context_invoke: that would run at once when the caller is the
  // script thread itself, inside whatever the script is doing.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        GuardCallback("PostToScriptThread", [data] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      moved, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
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

template <typename Function>
bool Resolve(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}

CurlLibrary OpenCurl() {
  // Kept open for the life of the process: its handles may live as long.
  void* library = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  CurlLibrary curl;
  const bool complete = Resolve(library, "curl_easy_init", curl.easy_init) &&
                        Resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
                        Resolve(library, "curl_easy_perform", curl.easy_perform) &&
                        Resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                        Resolve(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                        Resolve(library, "curl_slist_append", curl.slist_append) &&
                        Resolve(library, "curl_slist_free_all", curl.slist_free_all) &&
                        Resolve(library, "curl_mime_init", curl.mime_init) &&
                        Resolve(library, "curl_mime_free", curl.mime_free) &&
                        Resolve(library, "curl_mime_addpart", curl.mime_addpart) &&
                        Resolve(library, "curl_mime_name", curl.mime_name) &&
                        Resolve(library, "curl_mime_filedata", curl.mime_filedata);
  // A library without one of them makes no handle at all rather than fail half way.
  return complete ? curl : CurlLibrary{};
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
