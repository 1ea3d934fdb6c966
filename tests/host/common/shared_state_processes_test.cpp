// The stores between processes: a peer that changes the document, a peer that dies or stops
// while it holds a store's lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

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

// The record's "name" member is what the registry files it under; the tests compare only "value"
// after each change.
Json::Value Record(const std::string& name, int value) {
  Json::Value record;
  record["name"] = name;
  record["value"] = value;
  return record;
}

// Runs `body` in a child process and returns its exit code.
template <typename Body>
int InChild(Body body) {
  // The child ends with _exit, so no atexit handler or gtest teardown runs in it; the parent's
  // fixture alone closes the stores.
  const pid_t child = fork();
  if (child == 0) _exit(body() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal gives -1, so only a body that returned true makes the 0 the tests
  // expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child that takes the registry's lock; it then waits to be stopped or killed.
pid_t StartRegistryLockHolder() {
  // The name is worked out from this process's settings before the fork, so the child locks the
  // same test's registry.
  const std::string name = AppRegistryPosixName(ProcessSettings().app_id);
  return StartHoldingChild([&name] {
    // kOpenExisting makes nothing: the registry must already have been written by the test before
    // the holder starts.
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
  // The first read parses the document and keeps it; the later reads must notice the child's
  // change instead of trusting that copy.
  EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);  // parsed and kept

  // The forked child starts with the parent's kept copy, so its first read checks that copy too
  // before it writes "a" = 2 and "b" = 3.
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

// The child writes and is killed without closing the store, which leaves the application's
// segments and semaphores in /dev/shm.
TEST_F(SharedStateTest, FirstProcessOfARunDoesNotSeeWhatADeadRunLeft) {
  // This process has not touched the application yet; a child plays a run that crashes.
  const pid_t crashed = StartHoldingChild([] { return RegistryPut("win", Record("stale", 1)); });
  ASSERT_GT(crashed, 0);
  kill(crashed, SIGKILL);
  waitpid(crashed, nullptr, 0);
  EXPECT_TRUE(AnyObjectLeft(ProcessSettings().app_id));

  // The first access of this process finds those leftovers of a dead run, reads nothing from them
  // and removes them.
  EXPECT_TRUE(RegistryGet("win", "stale").isNull());
  EXPECT_FALSE(AnyObjectLeft(ProcessSettings().app_id));
}

TEST_F(SharedStateTest, KilledLockHolderDoesNotBlockTheNextOperation) {
  ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
  const pid_t holder = StartRegistryLockHolder();
  ASSERT_GT(holder, 0);
  // SIGKILL ends the holder with the lock still taken; the next put must get the lock back instead
  // of waiting out the timeout.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  const auto start = Clock::now();
  EXPECT_TRUE(RegistryPut("win", Record("b", 2)));
  // Well under the lock's wait, which the stopped-holder test shows is about three seconds.
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);
  EXPECT_EQ(RegistryGet("win", "b")["value"].asInt(), 2);
}

TEST_F(SharedStateTest, StoppedLockHolderMakesOperationsFailNotWriteUnguarded) {
  ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
  const pid_t holder = StartRegistryLockHolder();
  ASSERT_GT(holder, 0);
  // SIGSTOP keeps the holder alive and the lock held, so the put can only time out.
  kill(holder, SIGSTOP);

  const auto start = Clock::now();
  EXPECT_FALSE(RegistryPut("win", Record("b", 2)));
  const auto waited = Clock::now() - start;
  // The put gives up after about three seconds rather than writing without the lock; the range
  // leaves slack for a slow machine.
  EXPECT_GE(waited, milliseconds(2900));
  EXPECT_LT(waited, milliseconds(4500));
  // The reply store has a lock of its own and is not held up.
  Json::Value reply;
  reply["data"] = 1;
  EXPECT_TRUE(ReplyStorePut("k", reply));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // After the holder is killed the document still holds only "a": the refused put of "b" left no
  // part of itself.
  EXPECT_EQ(JsonToText(RegistryGet("app", "")), R"({"winMap":{"a":{"name":"a","value":1}}})");
}

// Children that each write their own records many times over, at the same time.
TEST_F(SharedStateTest, ProcessesWritingDifferentRecordsAtOnceKeepAllTheirChanges) {
  ASSERT_TRUE(RegistryPut("app", ParseJsonText(R"({"name":"app"})")));
  // Three children each make 150 rounds of three changes; a lost update shows as a value below 150
  // or a missing record.
  constexpr int kWrites = 150;
  std::vector<pid_t> writers;
  for (const char* name : {"a", "b", "c"}) {
    const pid_t child = fork();
    if (child == 0) {
      bool ok = true;
      for (int i = 1; i <= kWrites && ok; ++i) {
        Json::Value shared;
        shared["name"] = std::string("V") + name;
        shared["data"] = i;
        ok = RegistryPut("win", Record(name, i)) && RegistryPut("customObj", shared) &&
             RegistryMerge("win", Record(std::string(name) + "-merged", i), "", MergeInto::kAnyRecord);
      }
      _exit(ok ? 0 : 1);
    }
    writers.push_back(child);
  }
  for (pid_t child : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RegistryGet("win", name)["value"].asInt(), kWrites);
    EXPECT_EQ(RegistryGet("win", std::string(name) + "-merged")["value"].asInt(), kWrites);
    EXPECT_EQ(RegistryGet("customObj", std::string("V") + name).asInt(), kWrites);
  }
  const Json::Value document = RegistryGet("app", "");
  EXPECT_EQ(document["name"].asString(), "app");
  // Six window records: "a", "b", "c" and the three "-merged" ones that the merges made because
  // kAnyRecord creates missing records.
  EXPECT_EQ(document["winMap"].size(), 6u);
  EXPECT_EQ(document["customObjMap"].size(), 3u);
}

TEST_F(SharedStateTest, ReaderSeesWhatAnotherProcessChangedNotWhatItKept) {
  // What a child does to the registry between two reads of this process.
  const struct {
    const char* what;
    bool (*change)();
    const char* kind;
    const char* name;
    const char* expected;  // the record's text afterwards ("" = none)
  } cases[] = {
      {"record changed", [] { return RegistryPut("win", Record("a", 2)); }, "win", "a",
       R"({"name":"a","value":2})"},
      {"record removed and another of its name made with a text of the same length",
       [] { return RegistryRemove("win", "a") && RegistryPut("win", Record("a", 7)); }, "win", "a",
       R"({"name":"a","value":7})"},
      {"record removed", [] { return RegistryRemove("win", "a"); }, "win", "a", ""},
      {"map replaced by the application record",
       [] { return RegistryPut("app", ParseJsonText(R"({"winMap":{"a":{"name":"a","value":3},"b":{"name":"b","value":1}}})")); },
       "win", "a", R"({"name":"a","value":3})"},
      {"whole heap rewritten many times over, then the record changed",
       [] {
         Json::Value big;
         big["name"] = "BIG";
         // Twelve puts of about 300000 bytes each, which together far exceed the 1048576-byte
         // store, so the child rewrites the whole heap more than once.
         for (int i = 0; i < 12; ++i) {
           big["data"] = std::string(300000, static_cast<char>('a' + i));
           if (!RegistryPut("customObj", big)) return false;
         }
         return RegistryPut("win", Record("a", 9)) && RegistryRemove("customObj", "BIG");
       },
       "win", "a", R"({"name":"a","value":9})"},
      {"page changed inside its window",
       [] {
         Json::Value page = Record("p", 5);
         return RegistryPut("page", page, "a");
       },
       "page", "p", R"({"name":"p","value":5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RegistryPut("app", ParseJsonText(R"({"winMap":{}})")));
    ASSERT_TRUE(RegistryPut("win", Record("a", 1)));
    ASSERT_TRUE(RegistryPut("win", Record("b", 1)));
    ASSERT_TRUE(RegistryPut("page", Record("p", 1), "a"));
    // Parsed and kept by this process, the whole document too.
    ASSERT_FALSE(RegistryGet(c.kind, c.name, "a").isNull());
    ASSERT_FALSE(RegistryGet("app", "").isNull());

    ASSERT_EQ(InChild(c.change), 0);
    const Json::Value record = RegistryGet(c.kind, c.name, "a");
    EXPECT_EQ(record.isNull() ? std::string() : JsonToText(record), c.expected);
    const Json::Value whole = RegistryGet("app", "");
    // Page records sit in their window's pageMap, so a page case looks under window "a".
    const Json::Value& inWhole = std::string(c.kind) == "win" ? whole["winMap"][c.name]
                                                               : whole["winMap"]["a"]["pageMap"][c.name];
    EXPECT_EQ(inWhole.isNull() ? std::string() : JsonToText(inWhole), c.expected);
    // Window "b", which no case touches, must keep its value through every change.
    EXPECT_EQ(RegistryGet("win", "b")["value"].asInt(), 1);
  }
}

// The commit step at which a child kills itself.
SharedRecords::CommitStep g_killAt;
void KillAt(SharedRecords::CommitStep step) {
  // SIGKILL gives the writer no chance to finish or undo the commit.
  if (step == g_killAt) raise(SIGKILL);
}

TEST_F(SharedStateTest, WriterKilledHalfWayThroughAChangeLeavesNoneOfIt) {
  for (SharedRecords::CommitStep step :
       {SharedRecords::CommitStep::kHalfWritten, SharedRecords::CommitStep::kTableWritten,
        SharedRecords::CommitStep::kCounted}) {
    SCOPED_TRACE(static_cast<int>(step));
    ASSERT_TRUE(RegistryPut("app", ParseJsonText(
        R"({"name":"app","winMap":{"a":{"name":"a","value":1},"b":{"name":"b","value":1}}})")));
    const std::string before = JsonToText(RegistryGet("app", ""));
    ASSERT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);  // kept by this process

    const pid_t child = fork();
    if (child == 0) {
      g_killAt = step;
      SharedRecords::SetCommitHook(&KillAt);
      // Four changes in one commit: after the kill none of them may show, not even those written
      // before the step.
      RegistryChange({RegistryOperation::Store("win", Record("a", 2), ""),
                      RegistryOperation::Erase("win", "b", ""),
                      RegistryOperation::Store("tray", Record("t", 2), ""),
                      RegistryOperation::Store("customObj", ParseJsonText(R"({"name":"X","data":2})"), "")});
      // Reached only if the hook never fired, which the parent's check on SIGKILL then reports.
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const auto start = Clock::now();
    // The read must neither wait on the lock the dead child held nor see its half-made change.
    EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 1);
    EXPECT_LT(Clock::now() - start, milliseconds(1000));
    EXPECT_EQ(JsonToText(RegistryGet("app", "")), before);
    // A write after the crash must still succeed, and "b", which the killed change would have
    // erased, stays at 1.
    ASSERT_TRUE(RegistryPut("win", Record("a", 3)));
    EXPECT_EQ(RegistryGet("win", "a")["value"].asInt(), 3);
    EXPECT_EQ(RegistryGet("win", "b")["value"].asInt(), 1);
  }
}

}  // namespace
}  // namespace duvo3
