#include "platform/shm/object_names.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/private_folder.h"

namespace duvo3 {

namespace {

constexpr const char* kRuntimeSubfolder = "runtime";
constexpr const char* kKeyFileName = "duvo3-objects.key";
constexpr std::size_t kKeyLength = 32;        // hex digits of a new GUID text
constexpr std::size_t kKeyedPartLength = 16;  // hex digits of the keyed hash kept in a name

std::mutex& RefusalMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& Refusal() {
  static std::string text;
  return text;
}

// The key in the file `path`, "" when it holds none that is this user's alone (`missing` set
// when there is no file).
std::string ReadKey(const std::string& path, bool& missing) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  missing = fd < 0 && errno == ENOENT;
  if (fd < 0) return {};
  struct stat info;
  char text[kKeyLength] = {};
  const bool mine = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    info.st_uid == geteuid() && (info.st_mode & 077) == 0;
  const bool whole = mine && read(fd, text, sizeof text) == static_cast<ssize_t>(sizeof text);
  close(fd);
  return whole ? std::string(text, sizeof text) : std::string();
}

// Reads the user's key, or makes it: written whole under a name of its own first and then
// linked into place, so that of several processes making it at once all take the one that
// won, and nobody reads a half-written key.
std::string LoadKey(const std::string& folder) {
  const std::string path = folder + "/" + kKeyFileName;
  bool missing = false;
  std::string key = ReadKey(path, missing);
  if (!missing) return key;
  const std::string fresh = NewGuidText();
  std::string temp;
  const int fd = CreateTempFileIn(folder, temp, 0600);
  if (fd < 0 || fresh.size() != kKeyLength) {
    if (fd >= 0) {
      close(fd);
      unlink(temp.c_str());
    }
    return {};
  }
  const bool written = WriteAll(fd, fresh);
  close(fd);
  if (written) link(temp.c_str(), path.c_str());
  unlink(temp.c_str());
  return ReadKey(path, missing);
}

// The key of the objects of this user's applications, read once per private folder.
std::string ObjectKey() {
  static std::mutex mutex;
  static std::map<std::string, std::string> keys;
  const std::string folder = PrivateFolder();
  if (folder.empty()) return {};
  std::lock_guard<std::mutex> guard(mutex);
  std::string& key = keys[folder];
  if (key.empty()) key = LoadKey(folder);
  if (key.empty()) {
    const std::string path = folder + "/" + kKeyFileName;
    NoteObjectRefusal("the key of the application's shared objects: " + DescribeOwner(path));
  }
  return key;
}

}  // namespace

std::uint64_t HashAppId(const std::string& appId) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : appId) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string AppObjectPrefix(const std::string& appId) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashAppId(appId)));
  return "duvo3-" + std::to_string(static_cast<unsigned long>(geteuid())) + "-" + hex;
}

std::string AppObjectName(const std::string& appId, const std::string& tag) {
  const std::string key = ObjectKey();
  if (key.empty()) return {};
  const std::string visible = AppObjectPrefix(appId) + "-" + tag;
  gchar* keyed = g_compute_hmac_for_string(G_CHECKSUM_SHA256,
                                           reinterpret_cast<const guchar*>(key.data()),
                                           key.size(), visible.data(),
                                           static_cast<gssize>(visible.size()));
  std::string name = "/" + visible + "-" + std::string(keyed, kKeyedPartLength);
  g_free(keyed);
  return name;
}

std::string PrivateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == geteuid() && (info.st_mode & 077) == 0) {
    return runtime;
  }
  const std::string folder = HostLogFallbackFolder() + kRuntimeSubfolder;
  std::string problem;
  if (!MakePrivateFolder(folder, &problem)) {
    NoteObjectRefusal("the folder of the application's lock files: " + problem);
    return {};
  }
  return folder;
}

void NoteObjectRefusal(const std::string& text) {
  std::lock_guard<std::mutex> guard(RefusalMutex());
  Refusal() = text;
}

std::string TakeObjectRefusal() {
  std::lock_guard<std::mutex> guard(RefusalMutex());
  return std::exchange(Refusal(), std::string());
}

}  // namespace duvo3
