// This process's id without a system call each time: glibc no longer caches getpid(), and
// code that must notice it runs in a forked child (the shared state, which must not close or
// release its parent's objects there) asks on every access.
#pragma once

#include <sys/types.h>

namespace duvo3 {

// getpid(), remembered after the first call and renewed in the child of every fork() (a
// pthread_atfork handler). A child made by a raw clone() or vfork() runs no such handler; it
// must exec (as posix_spawn's does) before it calls this.
pid_t CurrentProcessId();

}  // namespace duvo3
