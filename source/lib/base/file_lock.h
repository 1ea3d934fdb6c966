// Locks on files shared by the user's processes, waited for a bounded time.
#pragma once

#include <chrono>

namespace duvo3 {

// Takes an exclusive flock on the descriptor, waiting for its holder at most `wait`: flock has
// no time-out of its own, and a holder that was stopped or hangs would hold the caller for
// ever. False when the wait ended or the lock cannot be taken.
bool LockExclusiveWithin(int fd, std::chrono::milliseconds wait);

}  // namespace duvo3
