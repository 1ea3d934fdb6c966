// A named POSIX semaphore whose count never goes above 1.
//
// POSIX semaphores have no maximum, so a release raises the count only while it is 0. Two
// processes releasing at the very same moment can still both see 0; a waiter that must not
// be woken by an old release drains the semaphore before it asks and checks what woke it.
#pragma once

#include <semaphore.h>

#include <chrono>
#include <memory>
#include <string>

namespace duvo3 {

class NamedSemaphore {
 public:
  enum class OpenMode { kOpenExisting, kOpenOrCreate };
  enum class WaitResult { kSignalled, kTimedOut, kFailed };

  // `name` as for sem_open ("/..."). A semaphore made here has count 0 and mode 0600. Null
  // when it is missing (kOpenExisting), cannot be made, or belongs to another user (noted,
  // NoteObjectRefusal).
  static std::unique_ptr<NamedSemaphore> Open(const std::string& name, OpenMode mode);
  static bool Unlink(const std::string& name);

  ~NamedSemaphore();
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // Waits on the monotonic clock, so a change of the wall clock neither ends nor stretches
  // the wait. A negative time-out waits without limit.
  WaitResult Wait(std::chrono::milliseconds timeout);
  WaitResult WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Takes a release that is there now or comes within `spin`, looking again and again without
  // sleeping (on a machine with one processor only once: the releasing side could not run
  // meanwhile); false when none came. For a waiter whose answer usually comes within
  // microseconds: on a virtual machine, putting a thread to sleep and waking it again costs
  // as much as the answer.
  bool TakeWithin(std::chrono::microseconds spin);
  // Raises the count to 1; no effect when it is 1 already.
  bool Release();
  // Takes every pending count; returns how many there were.
  int Drain();
  int Value() const;

  const std::string& Name() const { return name_; }

 private:
  NamedSemaphore(std::string name, sem_t* semaphore) : name_(std::move(name)), sem_(semaphore) {}

  std::string name_;
  sem_t* sem_;
};

}  // namespace duvo3
