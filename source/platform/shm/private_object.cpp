/*
 * Opens this user's shared-memory objects and refuses any that another user owns or others may
 * open, noting why. OpenPrivateObject tries an exclusive create, falls back to opening the
 * existing object, checks owner and mode on the descriptor, then sizes a new object or waits for
 * its creator to size it. AbandonPrivateObject undoes a failed opening. InitSharedMutex and
 * AwaitCreator serve a segment header, whose creator sets up the mutex before storing a ready word
 * that openers poll.
 */
#include "platform/shm/private_object.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "lib/base/private_folder.h"
#include "platform/shm/object_names.h"

namespace duvo3 {

namespace {

// How long an opener waits for a creator that is still setting the object up.
constexpr auto kSetupWait = std::chrono::milliseconds(1000);

}  // namespace

void NoteRefusedObject(const std::string& path, const struct stat* info) {
  if (info != nullptr && info->st_uid == geteuid()) {
    NoteObjectRefusal(path + " is open to other users");
  } else {
    NoteObjectRefusal(DescribeOwner(path));
  }
}

bool IsOursAlone(const std::string& path, bool seen, const struct stat& info) {
  // Mode bits 077 are those of group and others: 0600 passes, 0640 is refused.
  if (seen && info.st_uid == geteuid() && (info.st_mode & 077) == 0) return true;
  NoteRefusedObject(path, seen ? &info : nullptr);
  return false;
}

PrivateObject OpenPrivateObject(const std::string& name, bool create, std::size_t createSize) {
  PrivateObject object;
  if (create) {
    // O_EXCL lets only one of several racing processes become the creator; the rest see EEXIST and
    // open the existing object below.
    object.fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (object.fd >= 0) {
      object.created = true;
    } else if (errno != EEXIST) {
      if (errno == EACCES) NoteRefusedObject(kShmFolder + name, nullptr);
      return PrivateObject();
    }
  }
  if (object.fd < 0) object.fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (object.fd < 0) {
    if (errno == EACCES) NoteRefusedObject(kShmFolder + name, nullptr);
    return PrivateObject();
  }

  struct stat info;
  // Judged through the descriptor, so the object checked is the one actually opened.
  if (!IsOursAlone(kShmFolder + name, fstat(object.fd, &info) == 0, info)) {
    // Another user's object under our name: never use it.
    AbandonPrivateObject(name, object);
    return PrivateObject();
  }
  if (object.created) {
    if (ftruncate(object.fd, static_cast<off_t>(createSize)) != 0) {
      AbandonPrivateObject(name, object);
      return PrivateObject();
    }
    object.size = createSize;
    return object;
  }
  // The creator may not have sized it yet.
  const auto until = std::chrono::steady_clock::now() + kSetupWait;
  // A size still zero when the wait runs out is returned as zero.
  while (info.st_size == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (fstat(object.fd, &info) != 0) break;
  }
  object.size = static_cast<std::size_t>(info.st_size);
  return object;
}

void AbandonPrivateObject(const std::string& name, const PrivateObject& object) {
  if (object.fd >= 0) close(object.fd);
  // Only the creator unlinks, so a failed opener never removes another process's object.
  if (object.created) shm_unlink(name.c_str());
}

bool InitSharedMutex(pthread_mutex_t& mutex) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  // The next locker of a robust mutex whose holder died gets EOWNERDEAD instead of blocking for
  // good.
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
  const int rc = pthread_mutex_init(&mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return rc == 0;
}

bool AwaitCreator(std::uint32_t& magic, std::uint32_t ready) {
  std::atomic_ref<std::uint32_t> word(magic);
  const auto until = std::chrono::steady_clock::now() + kSetupWait;
  // The acquire load pairs with the creator's release store, so what it wrote before the ready
  // word is seen.
  while (word.load(std::memory_order_acquire) != ready) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace duvo3
