// Tells the first and the last live process of an application apart.
//
// POSIX objects outlive a crash, so a new run must not trust what a dead run left in
// /dev/shm, and the last process to leave should not leave its objects behind. Every process
// that uses the application's objects holds a shared flock on the "users" lock file; a
// process that can turn it into an exclusive lock is alone. A second lock file (the gate)
// is held around those checks, because converting a flock is not atomic. The gate file is
// the one thing left behind: removing it could let two processes hold different gates. The
// lock files live in the user's private folder (PrivateFolder), where no other user can make
// them first.
#pragma once

#include <memory>
#include <string>

namespace duvo3 {

class InstanceLease {
 public:
  // Joins the application's live processes. When there are none, every object whose name
  // starts with the application's prefix is unlinked first. Null when a lock file cannot be
  // opened (the reason noted, TakeObjectRefusal) or locked.
  static std::unique_ptr<InstanceLease> Acquire(const std::string& appId);

  // Leaves; when no other process holds the lease, the application's objects are unlinked.
  ~InstanceLease();
  InstanceLease(const InstanceLease&) = delete;
  InstanceLease& operator=(const InstanceLease&) = delete;

  // True when this process found no other live process on joining.
  bool first() const { return first_; }

  // For a forked child that inherited the lease: forgets it without touching the locks, which
  // belong to the parent's open file descriptions.
  void Abandon();

 private:
  InstanceLease(std::string appId, std::string usersPath, int gateFd, int usersFd, bool first)
      : appId_(std::move(appId)),
        usersPath_(std::move(usersPath)),
        gateFd_(gateFd),
        usersFd_(usersFd),
        first_(first) {}

  std::string appId_;
  std::string usersPath_;
  int gateFd_;
  int usersFd_;
  bool first_;
};

// The one running instance of an application that allows no second one: an exclusive flock
// on the application's ".single" lock file (named by user id and hash of the application id,
// mode 0600, never through a link). The instance takes it before it looks for a running
// instance's window and keeps it for its life, so of several starts at the same moment
// exactly one goes on. The file stays behind: a process may be waiting on it.
class SingleInstanceLock {
 public:
  // The lock, or null when another process holds it (`busy` set) or the file cannot be
  // opened (the reason noted) or locked (`busy` cleared).
  static std::unique_ptr<SingleInstanceLock> TryAcquire(const std::string& appId, bool& busy);

  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// Unlinks every shared-memory segment and named semaphore of the application (found by
// name prefix in /dev/shm). Returns how many were unlinked.
int UnlinkAppObjects(const std::string& appId);

// Whether a live process of one of this user's applications whose lock files are in the
// private folder `folder` may be using its objects (and so the key their names were made
// with): an application counts that has objects in /dev/shm and a process in its lease. One
// that cannot be told apart from a live one (its lease being joined or left right now, a lock
// file that cannot be opened) counts as live.
bool UserApplicationsRun(const std::string& folder);

}  // namespace duvo3
