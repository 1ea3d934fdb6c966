#include "platform/semaphore/named_semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/shm/private_object.h"

namespace duvo3 {

namespace {

// Where glibc keeps the semaphore "/x".
std::string SemaphoreFilePath(const std::string& name) {
  return std::string(kShmFolder) + "/sem." + name.substr(1);
}

}  // namespace

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(const std::string& name, OpenMode mode) {
  if (name.size() < 2 || name[0] != '/') return nullptr;
  sem_t* semaphore = mode == OpenMode::kOpenOrCreate
                         ? sem_open(name.c_str(), O_CREAT, 0600, 0u)
                         : sem_open(name.c_str(), 0);
  if (semaphore == SEM_FAILED) {
    if (errno == EACCES) NoteRefusedObject(SemaphoreFilePath(name), nullptr);
    return nullptr;
  }
  struct stat info;
  const std::string path = SemaphoreFilePath(name);
  if (!IsOursAlone(path, stat(path.c_str(), &info) == 0, info)) {
    // Another user's object under our name: never use it.
    sem_close(semaphore);
    return nullptr;
  }
  return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(name, semaphore));
}

bool NamedSemaphore::Unlink(const std::string& name) { return sem_unlink(name.c_str()) == 0; }

NamedSemaphore::~NamedSemaphore() { sem_close(sem_); }

NamedSemaphore::WaitResult NamedSemaphore::Wait(std::chrono::milliseconds timeout) {
  if (timeout.count() < 0) {
    while (sem_wait(sem_) != 0) {
      if (errno != EINTR) return WaitResult::kFailed;
    }
    return WaitResult::kSignalled;
  }
  return WaitUntil(std::chrono::steady_clock::now() + timeout);
}

NamedSemaphore::WaitResult NamedSemaphore::WaitUntil(
    std::chrono::steady_clock::time_point deadline) {
  // steady_clock is CLOCK_MONOTONIC on Linux, the clock sem_clockwait is given.
  const auto since = deadline.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec until;
  until.tv_sec = static_cast<time_t>(seconds.count());
  until.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
  if (until.tv_sec < 0) until = {0, 0};
  // A signal handler interrupting the wait must not end it early: the deadline is absolute,
  // so waiting again keeps the original limit.
  while (sem_clockwait(sem_, CLOCK_MONOTONIC, &until) != 0) {
    if (errno == EINTR) continue;
    return errno == ETIMEDOUT ? WaitResult::kTimedOut : WaitResult::kFailed;
  }
  return WaitResult::kSignalled;
}

bool NamedSemaphore::Release() {
  int value = 0;
  if (sem_getvalue(sem_, &value) != 0) return false;
  if (value > 0) return true;
  return sem_post(sem_) == 0;
}

bool NamedSemaphore::TakeWithin(std::chrono::microseconds spin) {
  // With one processor the releasing side cannot run while this one looks.
  static const bool several = sysconf(_SC_NPROCESSORS_ONLN) > 1;
  if (!several) spin = std::chrono::microseconds(0);
  const auto end = std::chrono::steady_clock::now() + spin;
  for (;;) {
    if (sem_trywait(sem_) == 0) return true;
    if (errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= end) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();  // kinder to the other thread of a hyperthreaded core
#endif
  }
}

int NamedSemaphore::Drain() {
  int count = 0;
  while (sem_trywait(sem_) == 0) ++count;
  return count;
}

int NamedSemaphore::Value() const {
  int value = 0;
  sem_getvalue(sem_, &value);
  return value;
}

}  // namespace duvo3
