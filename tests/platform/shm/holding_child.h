// A child process that takes something shared (a lock, a store entry, a lease) and holds it
// until the test stops or kills it: a peer busy with a store, or a run that crashes while it
// holds what it took.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace duvo3 {

// Forks; the child runs `take`, which returns what it took (empty or false when it failed),
// keeps it and waits to be stopped or killed. Returns the child once `take` succeeded in it;
// -1 otherwise, when no child is left behind.
template <typename Take>
pid_t StartHoldingChild(Take take) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // Kept for as long as the child lives: it never returns from the wait.
    auto held = take();
    const char byte = held ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1 || byte != 1) _exit(1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const bool ok = child > 0 && read(ready[0], &byte, 1) == 1 && byte == 1;
  close(ready[0]);
  if (!ok && child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return ok ? child : -1;
}

}  // namespace duvo3
