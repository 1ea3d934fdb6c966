// A disk that fills up, for tests of writers that must not lose data when it does: the work runs
// in a child process whose files cannot grow past a limit (RLIMIT_FSIZE), so every write beyond
// it fails as on a full disk, and no real file system has to be filled or mounted.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace duvo3::testing {

// Runs `work` in a child whose files may hold at most `limit` bytes; what it answered, or
// nullopt when the child did not end normally.
template <typename Work>
std::optional<bool> RunOnFullDisk(rlim_t limit, Work&& work) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Past the limit the kernel sends SIGXFSZ; ignored, the write fails with EFBIG instead.
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit cap = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(3);
    ::_exit(work() ? 1 : 0);
  }
  if (child < 0) return std::nullopt;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) continue;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
  return WEXITSTATUS(status) == 1;
}

}  // namespace duvo3::testing
