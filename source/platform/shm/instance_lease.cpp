#include "platform/shm/instance_lease.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/shm/object_names.h"
#include "platform/shm/private_object.h"

namespace duvo3 {

namespace {

// glibc keeps a named semaphore "/x" as the file "sem.x" beside the segments.
constexpr const char* kSemaphoreFilePrefix = "sem.";
constexpr const char* kGateSuffix = ".gate";
constexpr const char* kUsersSuffix = ".users";
constexpr const char* kSingleSuffix = ".single";

// The lock file `name` of the application in the private folder; -1, with the reason noted,
// when it cannot be had.
int OpenLockFile(const std::string& appId, const char* suffix, std::string* opened = nullptr) {
  const std::string folder = PrivateFolder();
  if (folder.empty()) return -1;
  const std::string path = folder + "/" + AppObjectPrefix(appId) + suffix;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    NoteRefusedObject(path, nullptr);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    NoteRefusedObject(path, nullptr);
    close(fd);
    return -1;
  }
  if (opened != nullptr) *opened = path;
  return fd;
}

int FlockRetry(int fd, int operation) {
  int rc;
  do {
    rc = flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

bool StartsWith(const char* text, const std::string& prefix) {
  return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

int UnlinkAppObjects(const std::string& appId) {
  const std::string prefix = AppObjectPrefix(appId) + "-";
  const std::string semaphorePrefix = kSemaphoreFilePrefix + prefix;
  std::vector<std::string> segments;
  std::vector<std::string> semaphores;
  if (DIR* folder = opendir(kShmFolder)) {
    while (dirent* entry = readdir(folder)) {
      if (StartsWith(entry->d_name, prefix)) {
        segments.push_back(std::string("/") + entry->d_name);
      } else if (StartsWith(entry->d_name, semaphorePrefix)) {
        semaphores.push_back(std::string("/") + (entry->d_name + std::strlen(kSemaphoreFilePrefix)));
      }
    }
    closedir(folder);
  }
  int count = 0;
  for (const std::string& name : segments) count += shm_unlink(name.c_str()) == 0;
  for (const std::string& name : semaphores) count += sem_unlink(name.c_str()) == 0;
  return count;
}

bool UserApplicationsRun(const std::string& folder) {
  // "duvo3-<uid>-" and 16 hex digits: an application's part of its objects' names.
  const std::string user = "duvo3-" + std::to_string(static_cast<unsigned long>(geteuid())) + "-";
  const std::size_t prefixLength = user.size() + 16;
  const std::string semaphoreUser = kSemaphoreFilePrefix + user;
  std::set<std::string> prefixes;
  DIR* objects = opendir(kShmFolder);
  if (objects == nullptr) return true;
  while (dirent* entry = readdir(objects)) {
    const char* name = entry->d_name;
    if (StartsWith(name, semaphoreUser)) name += std::strlen(kSemaphoreFilePrefix);
    if (StartsWith(name, user) && std::strlen(name) > prefixLength) {
      prefixes.insert(std::string(name, prefixLength));
    }
  }
  closedir(objects);
  for (const std::string& prefix : prefixes) {
    // A live process of the lease keeps its users file open and linked, with a shared lock.
    const int usersFd = open((folder + "/" + prefix + kUsersSuffix).c_str(),
                             O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (usersFd < 0) {
      if (errno == ENOENT) continue;
      return true;
    }
    // The exclusive lock is tried under the gate, as a joining process tries it, so that no
    // process that joins meanwhile takes itself for another's company (and keeps what a dead
    // run left) for this look.
    const int gateFd = open((folder + "/" + prefix + kGateSuffix).c_str(),
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool live = true;
    if (gateFd >= 0 && FlockRetry(gateFd, LOCK_EX | LOCK_NB) == 0) {
      live = FlockRetry(usersFd, LOCK_EX | LOCK_NB) != 0;
      FlockRetry(usersFd, LOCK_UN);
      FlockRetry(gateFd, LOCK_UN);
    }
    if (gateFd >= 0) close(gateFd);
    close(usersFd);
    if (live) return true;
  }
  return false;
}

std::unique_ptr<InstanceLease> InstanceLease::Acquire(const std::string& appId) {
  const int gateFd = OpenLockFile(appId, kGateSuffix);
  if (gateFd < 0) return nullptr;
  if (FlockRetry(gateFd, LOCK_EX) != 0) {
    close(gateFd);
    return nullptr;
  }
  // Opened under the gate: the last process to leave unlinks this file under the gate too,
  // so everyone who holds it open holds the same file.
  std::string usersPath;
  const int usersFd = OpenLockFile(appId, kUsersSuffix, &usersPath);
  bool first = false;
  bool joined = false;
  if (usersFd >= 0) {
    first = flock(usersFd, LOCK_EX | LOCK_NB) == 0;
    // Whatever a dead run left behind (a half-written segment, a signalled semaphore) goes.
    if (first) UnlinkAppObjects(appId);
    joined = FlockRetry(usersFd, LOCK_SH) == 0;
  }
  FlockRetry(gateFd, LOCK_UN);
  if (!joined) {
    if (usersFd >= 0) close(usersFd);
    close(gateFd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLease>(
      new InstanceLease(appId, usersPath, gateFd, usersFd, first));
}

InstanceLease::~InstanceLease() {
  if (usersFd_ < 0) return;
  if (FlockRetry(gateFd_, LOCK_EX) == 0) {
    if (flock(usersFd_, LOCK_EX | LOCK_NB) == 0) {
      UnlinkAppObjects(appId_);
      // The gate file stays: a process may be waiting on it right now.
      unlink(usersPath_.c_str());
    }
    FlockRetry(usersFd_, LOCK_UN);
    FlockRetry(gateFd_, LOCK_UN);
  }
  close(usersFd_);
  close(gateFd_);
}

std::unique_ptr<SingleInstanceLock> SingleInstanceLock::TryAcquire(const std::string& appId,
                                                                   bool& busy) {
  busy = false;
  // Close-on-exec: the engine's processes and programs the application starts do not
  // inherit the lock.
  const int fd = OpenLockFile(appId, kSingleSuffix);
  if (fd < 0) return nullptr;
  if (FlockRetry(fd, LOCK_EX | LOCK_NB) != 0) {
    busy = errno == EWOULDBLOCK;
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock(fd));
}

SingleInstanceLock::~SingleInstanceLock() { close(fd_); }

void InstanceLease::Abandon() {
  // Closing our copies of the descriptors leaves the parent's locks in place.
  close(usersFd_);
  close(gateFd_);
  usersFd_ = gateFd_ = -1;
}

}  // namespace duvo3
