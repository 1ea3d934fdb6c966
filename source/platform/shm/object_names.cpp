#include "platform/shm/object_names.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "lib/base/file_lock.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/private_folder.h"
#include "lib/base/staged_files.h"
#include "platform/shm/instance_lease.h"

namespace duvo3 {

namespace {

constexpr const char* kRuntimeSubfolder = "runtime";

constexpr const char* kKeyFileName = "duvo3-objects.key";
constexpr std::size_t kKeyLength = 32;        // hex digits of a new GUID text
constexpr std::size_t kKeyedPartLength = 16;  // hex digits of the keyed hash kept in a name
// How long a process waits for another that repairs the key, as transfers wait for each other.
constexpr std::chrono::milliseconds kKeyRepairWait{3000};

// "runtime-" and the machine's name: a home shared between machines (over NFS) holds one
// folder per machine, as each machine has its own runtime folders, processes and /dev/shm;
// one machine's lock files never hold back another's applications. Characters a name does not
// need become "_".
std::string RuntimeSubfolder() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return kRuntimeSubfolder;
  std::string folder = std::string(kRuntimeSubfolder) + "-";
  for (const char* c = name; *c != '\0'; ++c) {
    folder += g_ascii_isalnum(*c) || *c == '-' || *c == '.' ? *c : '_';
  }
  return folder;
}

std::mutex& RefusalMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& Refusal() {
  static std::string text;
  return text;
}

// What stands at the key's name.
enum class KeyState {
  kWhole,    // a key of this user's alone
  kMissing,  // nothing
  kDamaged,  // this user's, but no whole key: short, empty, long, no file, unreadable
  kOpen,     // this user's and whole, but others may read it: no secret any more
  kForeign,  // another user's
  kUnavailable,  // not to be looked at now: no descriptor, no memory
};

bool IsKeyText(const char* text, std::size_t length) {
  if (length != kKeyLength) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (!g_ascii_isxdigit(text[i])) return false;
  }
  return true;
}

// Looks at the key file `path` (never through a link); the key in `key` when it is whole,
// open to others or not.
KeyState ReadKey(const std::string& path, std::string& key) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0) {
    if (errno == ENOENT) return KeyState::kMissing;
    if (errno != ELOOP && errno != EACCES && errno != EPERM) return KeyState::kUnavailable;
    // A link, or a file this user may not read: whose it is decides.
    if (lstat(path.c_str(), &info) != 0) return KeyState::kUnavailable;
    return info.st_uid == geteuid() ? KeyState::kDamaged : KeyState::kForeign;
  }
  KeyState state = KeyState::kDamaged;
  char text[kKeyLength + 1];
  if (fstat(fd, &info) != 0) {
    state = KeyState::kDamaged;
  } else if (info.st_uid != geteuid()) {
    state = KeyState::kForeign;
  } else if (!S_ISREG(info.st_mode)) {
    state = KeyState::kDamaged;
  } else if (const ssize_t got = pread(fd, text, sizeof text, 0);
             got > 0 && IsKeyText(text, static_cast<std::size_t>(got))) {
    key.assign(text, kKeyLength);
    state = (info.st_mode & 077) != 0 ? KeyState::kOpen : KeyState::kWhole;
  }
  close(fd);
  return state;
}

// What a key that cannot be used says in the refusal.
std::string KeyProblem(const std::string& path, KeyState state) {
  switch (state) {
    case KeyState::kOpen:
      return path + " is open to other users";
    case KeyState::kForeign:
      return DescribeOwner(path);
    case KeyState::kDamaged:
      return path + " is damaged";
    default:
      // A key that could not be made or read for want of room, descriptors or memory is no
      // refusal: nothing stands in the way that the user would have to clear.
      return {};
  }
}

// Puts a new key at `path`, written whole and flushed under a name of its own first. It takes
// its name by a link, which fails when a key is there already, so that of several processes
// making it at once all take the one that won. On a file system without hard links it takes
// its name by renaming, which only the holder of the repair lock (`locked`) may do: nobody
// else makes a key meanwhile.
void PlaceNewKey(const std::string& folder, const std::string& path, bool locked) {
  const std::string fresh = NewGuidText();
  std::string temp;
  const int fd = CreateTempFileIn(folder, temp);
  if (fd < 0) return;
  const bool written = fresh.size() == kKeyLength && WriteAll(fd, fresh) && fsync(fd) == 0;
  close(fd);
  if (written) {
    if (link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST && locked) {
      rename(temp.c_str(), path.c_str());
    }
    // The name the key just took survives a crash.
    FlushFolder(folder);
  }
  unlink(temp.c_str());
}

// Reads the user's key, or makes it, or replaces a damaged or exposed key of the user's own.
// A first look needs no lock; whatever is then done to the name is done under the repair lock
// (a file beside the key, flock'd), and the name is looked at again under it, so that a key
// another process just put in place is never taken for damaged and replaced. The lock is
// waited for a bounded time: its holder may be stopped. A key is never replaced while one of
// the user's applications runs: its processes made their objects' names with it, and its web
// processes started later would read the new one and name other objects than their host. An
// exposed key is used as it is meanwhile; a damaged one is refused. The key, or "" with the
// reason in `problem`.
std::string LoadKey(const std::string& folder, std::string& problem) {
  const std::string path = folder + "/" + kKeyFileName;
  std::string key;
  KeyState state = ReadKey(path, key);
  if (state == KeyState::kWhole) return key;
  if (state == KeyState::kForeign) {
    problem = KeyProblem(path, state);
    return {};
  }
  const std::string lockPath = path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool locked = lock >= 0 && LockExclusiveWithin(lock, kKeyRepairWait);
  key.clear();
  state = ReadKey(path, key);
  bool kept = false;
  if (state == KeyState::kDamaged || state == KeyState::kOpen) {
    if (!locked) {
      problem = KeyProblem(path, state) + ", and " + lockPath +
                (lock < 0 ? std::string(" cannot be opened")
                          : " was not had within " + std::to_string(kKeyRepairWait.count()) +
                                " ms") +
                " to replace it";
      kept = true;
    } else if (UserApplicationsRun(folder)) {
      problem = KeyProblem(path, state) +
                ", and it is not replaced while one of the user's applications runs";
      kept = true;
    } else {
      WriteHostLog("the key of the application's shared objects is replaced: " +
                   KeyProblem(path, state));
      if (unlink(path.c_str()) == 0) state = KeyState::kMissing;
    }
  }
  if (state == KeyState::kMissing) {
    PlaceNewKey(folder, path, locked);
    key.clear();
    state = ReadKey(path, key);
  }
  if (lock >= 0) close(lock);
  if (state == KeyState::kWhole) return key;
  if (state == KeyState::kOpen && kept) {
    WriteHostLog("the key of the application's shared objects is used as it is: " + problem);
    problem.clear();
    return key;
  }
  if (problem.empty()) problem = KeyProblem(path, state);
  return {};
}

// The key of the objects of this user's applications, read once per private folder. The key
// is loaded without the process's lock held: its wait for the repair lock holds up no other
// thread of the process.
std::string ObjectKey() {
  static std::mutex mutex;
  static std::map<std::string, std::string> keys;
  const std::string folder = PrivateFolder();
  if (folder.empty()) return {};
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (const std::string& known = keys[folder]; !known.empty()) return known;
  }
  std::string problem;
  const std::string loaded = LoadKey(folder, problem);
  if (loaded.empty()) {
    if (!problem.empty()) NoteObjectRefusal("the key of the application's shared objects: " + problem);
    return {};
  }
  std::lock_guard<std::mutex> guard(mutex);
  // Of two threads that loaded it at once, the first one's stays: both read the same file.
  std::string& key = keys[folder];
  if (key.empty()) key = loaded;
  return key;
}

// Whether `path` itself (never what a link there points to) is a folder of this user's that
// nobody else may enter. Every call looks again, so a folder replaced during a run is judged as
// it is now.
bool IsFolderOfMineAlone(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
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
  if (runtime && runtime[0] == '/' && IsFolderOfMineAlone(runtime)) return runtime;
  const std::string folder = HostLogFallbackFolder() + RuntimeSubfolder();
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
