#include "lib/base/staged_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/base/files.h"

namespace duvo3 {
namespace {

std::atomic<TempFileWatcher> temp_file_watcher{nullptr};

inline constexpr const char* kTempPrefix = ".duvo3-";

// The folder part of a path: "" for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

// This process's umask, read without changing it: umask(2) tells it only by setting another,
// and any file another thread made meanwhile would get that other one. Where the kernel does
// not tell (no /proc), the strictest mask: a new file is then this user's alone.
mode_t ProcessUmask() {
  const std::string status = ReadFileText("/proc/self/status");
  const std::size_t at = status.find("\nUmask:");
  if (at == std::string::npos) return 077;
  char* end = nullptr;
  const unsigned long mask = std::strtoul(status.c_str() + at + 7, &end, 8);
  if (end == status.c_str() + at + 7 || mask > 0777) return 077;
  return static_cast<mode_t>(mask);
}

// Flushes the content of the file at `path` to the disk. A file system that cannot flush (a
// pseudo file system: EINVAL) has nothing more to give.
bool FlushFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return flushed;
}

}  // namespace

void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// Why MayReplaceByRename refused the name, for errno.
int RefusalOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
}

// The id of the process that made a temporary file of this name (CreateTempFileIn); 0 for any
// other name.
pid_t TempFileMaker(const std::string& name) {
  static constexpr std::size_t kHexDigits = 12;
  if (name.rfind(kTempPrefix, 0) != 0) return 0;
  std::size_t at = std::strlen(kTempPrefix);
  long long pid = 0;
  const std::size_t digits = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits < 10) {
    pid = pid * 10 + (name[at++] - '0');
  }
  if (at == digits || pid <= 0 || pid > INT_MAX || at >= name.size() || name[at++] != '-') return 0;
  if (name.size() - at != kHexDigits) return 0;
  for (; at < name.size(); ++at) {
    if (!std::isxdigit(static_cast<unsigned char>(name[at])) || std::isupper(static_cast<unsigned char>(name[at]))) {
      return 0;
    }
  }
  return static_cast<pid_t>(pid);
}

// Whether the process still runs: one of another user's answers EPERM.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace

bool MayReplaceByRename(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

void RemoveStaleTempFiles(const std::string& folder) {
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const pid_t maker = TempFileMaker(entry->d_name);
    struct stat info {};
    if (maker == 0 || ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != user || ProcessRuns(maker)) {
      continue;
    }
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

bool RenameDurably(const std::string& temp_path, const std::string& final_path) {
  if (!MayReplaceByRename(final_path)) {
    errno = RefusalOf(final_path);
    return false;
  }
  if (!FlushFile(temp_path) || ::rename(temp_path.c_str(), final_path.c_str()) != 0) return false;
  FlushFolder(FolderOf(final_path));
  return true;
}

int CreateTempFileIn(const std::string& folder, std::string& path) {
  const std::string prefix = (folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/")) +
                             kTempPrefix + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      // Without the kernel's random bytes the time and the attempt still make names apart.
      const auto now = static_cast<unsigned long>(::time(nullptr)) ^ static_cast<unsigned long>(::getpid());
      std::memcpy(random, &now, std::min(sizeof now, sizeof random));
      random[0] = static_cast<unsigned char>(random[0] + attempt);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = prefix;
    for (unsigned char b : random) {
      name += kHex[b >> 4];
      name += kHex[b & 15];
    }
    // 0600 from the moment the file exists: the umask can only take bits away.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (TempFileWatcher watcher = temp_file_watcher.load()) watcher(name);
      path = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

mode_t NewFileMode() { return 0666 & ~ProcessUmask(); }

mode_t ModeForReplacing(const std::string& path) {
  struct stat old {};
  if (!path.empty() && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
  return NewFileMode();
}

void WatchTempFiles(TempFileWatcher watcher) { temp_file_watcher.store(watcher); }

int StagedFiles::Create(const std::string& final_path) {
  std::string temp_path;
  const int fd = CreateTempFileIn(FolderOf(final_path), temp_path);
  if (fd >= 0) Add(std::move(temp_path), final_path);
  return fd;
}

void StagedFiles::Add(std::string temp_path, std::string final_path) {
  files_.push_back({std::move(temp_path), std::move(final_path)});
}

bool StagedFiles::Commit() {
  // What is no file (a folder, a FIFO, a device) is not replaced by one: found now, no name has
  // been taken yet.
  for (const File& file : files_) {
    if (!MayReplaceByRename(file.final_path)) {
      const int error = RefusalOf(file.final_path);
      Discard();
      errno = error;
      return false;
    }
  }
  // Every content on the disk before the first name is taken: a crash during the renames
  // leaves no name on a file whose content never got there.
  for (const File& file : files_) {
    if (!FlushFile(file.temp_path)) {
      Discard();
      return false;
    }
  }
  bool renamed_all = true;
  std::vector<std::string> renamed;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (::rename(files_[i].temp_path.c_str(), files_[i].final_path.c_str()) != 0) {
      files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(i));
      renamed_all = false;
      break;
    }
    renamed.push_back(FolderOf(files_[i].final_path));
  }
  std::sort(renamed.begin(), renamed.end());
  renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
  for (const std::string& folder : renamed) FlushFolder(folder);
  if (!renamed_all) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  files_.clear();
  return true;
}

void StagedFiles::Discard() {
  for (const File& file : files_) ::unlink(file.temp_path.c_str());
  files_.clear();
}

}  // namespace duvo3
