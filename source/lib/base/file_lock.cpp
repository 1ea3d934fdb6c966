/*
 * Polls a non-blocking exclusive flock every 20 ms until it is taken, refused, or past the
 * deadline.
 */
#include "lib/base/file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace duvo3 {

bool LockExclusiveWithin(int fd, std::chrono::milliseconds wait) {
  // How often a waiting holder tries again.
  constexpr std::chrono::milliseconds kPoll{20};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // Only a held lock or EINTR keeps waiting, and any other error fails at once.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace duvo3
