// The stores between processes: a peer that changes the document, a peer that dies or stops
// while it holds a store's lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "host/common/shared_state_objects.h"
#include "lib/base/text.h"
#include "platform/shm/holding_child.h"
#include "platform/shm/shared_records.h"
#include "shared_state_fixture.h"

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

Json::Value Record(const std::string& name, int value) {
  Json::Value record;
  record["name"] = name;
  record["value"] = value;
  return record;
}

// Runs `body` in a child process and returns its exit code.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that takes the registry's lock; it then waits to be stopped or killed.
pid_t StartRegistryLockHolder() {
  const std::string name = AppRegistryPosixName(ProcessSettings().app_id);
  return StartHoldingChild([&name] {
    auto records = SharedRecords::Open(name, kSharedDocumentBytes,
                                       SharedSegment::OpenMode::kOpenExisting);
    if (records &&
        records->segment().Lock(milliseconds(1000)) != SharedSegment::LockResult::kLocked) {
      records.reset();
    }
    return records;
  });
}

TEST_F(SharedStateTest, ChangesOfAnotherProcessAreSeenDespiteTheKeptCopy) {
  ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
  EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);  // parsed and kept

  EXPECT_EQ(InChild([] {
              return RegistryGet("win", "a")["value"].asInt() == 1 &&
                     RegistryPut("win", Record("a", 2)) && RegistryPut("win", Record("b", 3));
            }),
            0);
  EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 2);
  EXPECT_EQ(RegistryGet("win", "b")["value"].asInt(), 3);

  // And the other way round, after the child has read and written the document.
  ASSERT_TRUE(RegistryPut("win", Record("a", 4)));
  EXPECT_EQ(InChild([] { return RegistryGet("win", "a")["value"].asInt() == 4; }), 0);
}

TEST_F(SharedStateTest, FirstProcessOfARunDoesNotSeeWhatADeadRunLeft) {
  // This process has not touched the application yet; a child plays a run that crashes.
  const pid_t crashed = StartHoldingChild([] { return RegistryPut("win", Record("stale", 1)); });
  ASSERT_GT(crashed, 0);
  kill(crashed, SIGKILL);
  waitpid(crashed, nullptr, 0);
  EXPECT_TRUE(AnyObjectLeft(ProcessSettings().app_id));

  EXPECT_TRUE(RegistryGet("win", "stale").isNull());
  EXPECT_FALSE(AnyObjectLeft(ProcessSettings().app_id));
}

TEST_F(SharedStateTest, KilledLockHolderDoesNotBlockTheNextOperation) {
  ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
  const pid_t holder = StartRegistryLockHolder();
  ASSERT_GT(holder, 0);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  const auto start = Clock::now();
  EXPECT_TRUE(RegistryPut("win", Record("b", 2)));
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);
  EXPECT_EQ(RegistryGet("win", "b")["value"].asInt(), 2);
}

TEST_F(SharedStateTest, StoppedLockHolderMakesOperationsFailNotWriteUnguarded) {
  ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
  const pid_t holder = StartRegistryLockHolder();
  ASSERT_GT(holder, 0);
  kill(holder, SIGSTOP);

  const auto start = Clock::now();
  EXPECT_FALSE(RegistryPut("win", Record("b", 2)));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(2900));
  EXPECT_LT(waited, milliseconds(4500));
  // The reply store has a lock of its own and is not held up.
  Json::Value reply;
  reply["data"] = 1;
  EXPECT_TRUE(ReplyStorePut("k", reply));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(JsonToText(RegistryGet("app", "")), R"({"winMap":{"a":{"name":"a","value":1}}})");
}

}  // namespace
}  // namespace duvo3
