#include "lib/base/process_id.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace duvo3 {
namespace {

// What a forked child saw, as its exit status.
enum ChildSaw { kOwnId = 0, kParentId = 1, kOtherId = 2, kNoChild = 3 };

// Forks; the child compares CurrentProcessId() with its real id and its parent's, and with
// `nested` forks once more and reports its own child's finding instead when that is worse.
int ForkAndLook(bool nested) {
  const pid_t parent = CurrentProcessId();
  const pid_t child = fork();
  if (child < 0) return kNoChild;
  if (child == 0) {
    const pid_t seen = CurrentProcessId();
    int saw = seen == getpid() ? kOwnId : seen == parent ? kParentId : kOtherId;
    if (saw == kOwnId && nested) saw = ForkAndLook(false);
    _exit(saw);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return kNoChild;
  return WEXITSTATUS(status);
}

TEST(ProcessId, AForkedChildSeesItsOwnIdNotItsParents) {
  ASSERT_EQ(CurrentProcessId(), getpid());
  struct Case {
    const char* what;
    bool fromThread;
    bool nested;
  };
  const Case cases[] = {
      {"fork from the main thread", false, false},
      {"fork from another thread", true, false},
      {"a child's own child", false, true},
  };
  for (const Case& c : cases) {
    int saw = kNoChild;
    if (c.fromThread) {
      std::thread([&] { saw = ForkAndLook(c.nested); }).join();
    } else {
      saw = ForkAndLook(c.nested);
    }
    EXPECT_EQ(saw, kOwnId) << c.what;
    // The parent keeps its own id.
    EXPECT_EQ(CurrentProcessId(), getpid()) << c.what;
  }
}

}  // namespace
}  // namespace duvo3
