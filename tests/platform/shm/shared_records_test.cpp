// The keyed records of a shared segment: versions that tell a reader what changed, the heap
// compacted when full, refusals that change nothing, and a writer killed at each step of a
// commit.
#include "platform/shm/shared_records.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Key = std::pair<std::uint32_t, std::string>;
using Contents = std::map<Key, std::string>;

// The process id keeps parallel test processes apart and the counter gives each fixture in one
// process its own segment, so no test sees another's leftovers.
std::string UniqueName() {
  static int counter = 0;
  return "/duvo3-test-" + std::to_string(getpid()) + "-records-" + std::to_string(++counter);
}

SharedRecords::Change Put(std::uint32_t group, std::string name, std::string text) {
  return {group, std::move(name), std::move(text)};
}
// A change whose text is std::nullopt is how these tests ask for a key to be removed; Put always
// carries a text, even an empty one.
SharedRecords::Change Drop(std::uint32_t group, std::string name) {
  return {group, std::move(name), std::nullopt};
}

// Each test gets a fresh segment name from the member initializer, and TearDown unlinks it even
// when an assertion ends the test early.
class RecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { SharedSegment::Unlink(name_); }

  // kOpenOrCreate makes the first call create the segment, so later mappings in a test can use
  // kOpenExisting.
  std::unique_ptr<SharedRecords> Open(std::size_t capacity) {
    return SharedRecords::Open(name_, capacity, SharedSegment::OpenMode::kOpenOrCreate);
  }

  // Everything the records hold, read through `records` under its lock.
  static Contents Read(SharedRecords& records) {
    // EXPECT rather than ASSERT here, because gtest's ASSERT macros only work in functions
    // returning void.
    SegmentLock lock(records.segment(), milliseconds(1000));
    EXPECT_TRUE(lock.held());
    Contents contents;
    for (std::size_t i = 0; i < records.Count(); ++i) {
      const SharedRecords::Record record = records.At(i);
      // Copying into std::string makes the map own every name and text, so it can still be
      // compared after the lock is released.
      contents[{record.group, std::string(record.name)}] = std::string(record.text);
    }
    return contents;
  }

  // Holds the segment lock for the whole commit; an empty optional means the commit was refused,
  // which the tests check with EXPECT_FALSE.
  static std::optional<std::uint64_t> Commit(SharedRecords& records,
                                             std::vector<SharedRecords::Change> changes,
                                             std::uint64_t tag = 0) {
    SegmentLock lock(records.segment(), milliseconds(1000));
    EXPECT_TRUE(lock.held());
    return records.Commit(std::move(changes), tag);
  }

  static std::uint64_t VersionOf(SharedRecords& records, std::uint32_t group,
                                 const std::string& name) {
    SegmentLock lock(records.segment(), milliseconds(1000));
    std::optional<std::size_t> index = records.Find(group, name);
    // A missing key yields 0, so the tests take a real version to be nonzero.
    return index ? records.At(*index).version : 0;
  }

  std::string name_ = UniqueName();
};

TEST_F(RecordsTest, CommitsAreSeenByEveryMappingInKeyOrder) {
  auto writer = Open(4096);
  ASSERT_TRUE(writer);
  auto reader = SharedRecords::Open(name_, 4096, SharedSegment::OpenMode::kOpenExisting);
  ASSERT_TRUE(reader);
  EXPECT_TRUE(Read(*reader).empty());

  // Each step's `after` is the full expected contents once that step is applied on top of all
  // earlier steps, ordered as std::map orders (group, name) pairs.
  const struct {
    const char* what;
    std::vector<SharedRecords::Change> changes;
    Contents after;
  } steps[] = {
      {"first records, given out of order",
       {Put(2, "b", "B"), Put(1, "z", "Z"), Put(2, "a", "A"), Put(0, "", "root")},
       {{{0, ""}, "root"}, {{1, "z"}, "Z"}, {{2, "a"}, "A"}, {{2, "b"}, "B"}}},
      {"replace, remove and insert at once",
       {Put(2, "a", "A2"), Drop(1, "z"), Put(1, "y", "")},
       {{{0, ""}, "root"}, {{1, "y"}, ""}, {{2, "a"}, "A2"}, {{2, "b"}, "B"}}},
      {"the last change of a key wins", {Put(2, "c", "1"), Drop(2, "c"), Put(2, "b", "x"), Put(2, "b", "B3")},
       {{{0, ""}, "root"}, {{1, "y"}, ""}, {{2, "a"}, "A2"}, {{2, "b"}, "B3"}}},
      {"removing what is not there", {Drop(3, "nothing")},
       {{{0, ""}, "root"}, {{1, "y"}, ""}, {{2, "a"}, "A2"}, {{2, "b"}, "B3"}}},
      {"names with NUL bytes and ones that sort between", {Put(2, std::string("a\0b", 3), "N"), Put(2, "a", "A4")},
       {{{0, ""}, "root"}, {{1, "y"}, ""}, {{2, "a"}, "A4"}, {{2, std::string("a\0b", 3)}, "N"}, {{2, "b"}, "B3"}}},
  };
  // Every commit passes tag 7, and the reader's Tag() must report it.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(Commit(*writer, step.changes, 7));
    EXPECT_EQ(Read(*reader), step.after);
    // Tag, Find, At and GroupRange are all read under the reader's own lock.
    SegmentLock lock(reader->segment(), milliseconds(1000));
    EXPECT_EQ(reader->Tag(), 7u);
    for (const auto& [key, text] : step.after) {
      std::optional<std::size_t> index = reader->Find(key.first, key.second);
      ASSERT_TRUE(index) << key.second;
      EXPECT_EQ(reader->At(*index).text, text);
    }
    // Key (2, "c") is put and then dropped in the same commit, so the last change wins and it must
    // never be found.
    EXPECT_FALSE(reader->Find(2, "c"));
    // GroupRange gives a half-open index range, so its width is the number of group-2 keys: 2
    // after the first step, and 3 after the last one, because "a\0b" sorts between "a" and "b".
    const auto [first, last] = reader->GroupRange(2);
    std::size_t inGroup = 0;
    // The bool comparison adds 1 for each key in group 2.
    for (const auto& entry : step.after) inGroup += entry.first.first == 2;
    EXPECT_EQ(last - first, inGroup);
  }
}

TEST_F(RecordsTest, VersionsChangeWithTheRecordOnly) {
  auto records = Open(4096);
  ASSERT_TRUE(records);
  ASSERT_TRUE(Commit(*records, {Put(1, "kept", "k"), Put(1, "changed", "1"), Put(1, "again", "x")}));
  const std::uint64_t kept = VersionOf(*records, 1, "kept");
  const std::uint64_t changed = VersionOf(*records, 1, "changed");
  const std::uint64_t again = VersionOf(*records, 1, "again");

  ASSERT_TRUE(Commit(*records, {Put(1, "changed", "2")}));
  // Committing another record must not touch this one's version.
  EXPECT_EQ(VersionOf(*records, 1, "kept"), kept);
  EXPECT_NE(VersionOf(*records, 1, "changed"), changed);
  // Removed and made again with the very same text: a reader must still look again.
  ASSERT_TRUE(Commit(*records, {Drop(1, "again")}));
  ASSERT_TRUE(Commit(*records, {Put(1, "again", "x")}));
  EXPECT_NE(VersionOf(*records, 1, "again"), again);
  // The recreated record must also get a real, nonzero version, so VersionOf's 0 for "missing"
  // never matches it.
  EXPECT_NE(VersionOf(*records, 1, "again"), 0u);
}

TEST_F(RecordsTest, FullHeapIsCompactedAndWhatDoesNotFitIsRefused) {
  // 256 bytes of records: heaps of 512, at most 80 records.
  auto records = Open(256);
  ASSERT_TRUE(records);
  auto reader = SharedRecords::Open(name_, 256, SharedSegment::OpenMode::kOpenExisting);
  ASSERT_TRUE(reader);
  // This record is written once and never again, so every later compaction has to carry it along.
  ASSERT_TRUE(Commit(*records, {Put(1, "still", std::string(100, 's'))}));
  const std::uint64_t stillVersion = VersionOf(*records, 1, "still");
  // Many times the heap's size: every write must land whole, the untouched record too.
  for (int i = 0; i < 50; ++i) {
    // The numeric prefix makes each text differ from the one before it; 50 writes of about 102
    // bytes go through the heap many times over.
    const std::string text = std::to_string(i) + std::string(100, 'w');
    ASSERT_TRUE(Commit(*records, {Put(1, "moving", text)})) << i;
    const Contents contents = Read(*reader);
    ASSERT_EQ(contents.at({1, "moving"}), text) << i;
    ASSERT_EQ(contents.at({1, "still"}), std::string(100, 's')) << i;
  }
  // Compaction moved its text but not its version: a reader's parsed copy stays good.
  EXPECT_EQ(VersionOf(*reader, 1, "still"), stillVersion);

  const Contents before = Read(*reader);
  // The lambda releases the lock before the refusals are tried.
  const std::uint64_t generation = [&] {
    SegmentLock lock(records->segment(), milliseconds(1000));
    return records->Generation();
  }();
  const struct {
    const char* what;
    std::vector<SharedRecords::Change> changes;
  } refused[] = {
      {"texts past twice the capacity", {Put(1, "big", std::string(400, 'b'))}},
      {"more records than the table holds", [] {
         std::vector<SharedRecords::Change> many;
         // With "still" and "moving" already stored, 100 new keys go past the 80-record limit
         // noted above.
         for (int i = 0; i < 100; ++i) many.push_back(Put(3, std::to_string(i), ""));
         return many;
       }()},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // A refusal must be all or nothing: the contents stay the same and the generation does not
    // move, so readers have no reason to re-read.
    EXPECT_FALSE(Commit(*records, c.changes));
    EXPECT_EQ(Read(*reader), before);
    SegmentLock lock(reader->segment(), milliseconds(1000));
    EXPECT_EQ(reader->Generation(), generation);
  }
}

TEST_F(RecordsTest, RewritingOneRecordKeepsTheSegmentSmall) {
  // A store with room for 1 MB, one record of 1 KB written 20 MB over.
  auto records = Open(1048576);
  ASSERT_TRUE(records);
  for (int i = 0; i < 20000; ++i) {
    // The last write uses i = 19999, which is the text checked below.
    ASSERT_TRUE(Commit(*records, {Put(1, "record", std::to_string(i) + std::string(1000, 'r'))}));
  }
  EXPECT_EQ(Read(*records).at({1, "record"}), "19999" + std::string(1000, 'r'));
  struct stat info;
  // POSIX shared memory objects appear under /dev/shm on Linux. st_blocks counts allocated
  // 512-byte blocks rather than the file size, so this checks that rewriting reuses space instead
  // of growing past 512 KiB.
  ASSERT_EQ(stat(("/dev/shm" + name_).c_str(), &info), 0);
  EXPECT_LT(static_cast<std::uint64_t>(info.st_blocks) * 512, 512u * 1024);
}

// The commit step at which the child kills itself.
SharedRecords::CommitStep g_killAt;
void KillAt(SharedRecords::CommitStep step) {
  // SIGKILL cannot be caught, so the child dies like a crash: no destructors run and the lock is
  // never released.
  if (step == g_killAt) raise(SIGKILL);
}

TEST_F(RecordsTest, WriterKilledAtAnyStepLeavesTheLastCompleteState) {
  const struct {
    const char* what;
    SharedRecords::CommitStep step;
    bool compacting;
  } cases[] = {
      {"after its first new text", SharedRecords::CommitStep::kHalfWritten, false},
      {"with the new table written", SharedRecords::CommitStep::kTableWritten, false},
      {"after counting the change", SharedRecords::CommitStep::kCounted, false},
      {"compacting, after its first new text", SharedRecords::CommitStep::kHalfWritten, true},
      {"compacting, with the new table written", SharedRecords::CommitStep::kTableWritten, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Open uses kOpenOrCreate, so without unlinking each case would start from the previous case's
    // state.
    SharedSegment::Unlink(name_);
    auto records = Open(1024);
    ASSERT_TRUE(records);
    std::vector<SharedRecords::Change> first;
    // Ten records r0 to r9 in group 2, each 60 copies of 'a' + i; for example, r5 holds 60 'f's.
    for (int i = 0; i < 10; ++i) first.push_back(Put(2, "r" + std::to_string(i), std::string(60, 'a' + i)));
    ASSERT_TRUE(Commit(*records, first));
    if (c.compacting) {
      // Fill the heap so that the next commit has to compact.
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(Commit(*records, {Put(1, "filler", std::string(40, 'f'))}));
    }
    const Contents before = Read(*records);
    const std::uint64_t generation = [&] {
      SegmentLock lock(records->segment(), milliseconds(1000));
      return records->Generation();
    }();

    const pid_t child = fork();
    if (child == 0) {
      auto mine = SharedRecords::Open(name_, 1024, SharedSegment::OpenMode::kOpenExisting);
      // Exit code 2 marks a failed open or lock, and the status check below rejects it as not
      // being a SIGKILL.
      if (!mine || mine->segment().Lock(milliseconds(1000)) != SharedSegment::LockResult::kLocked) _exit(2);
      g_killAt = c.step;
      SharedRecords::SetCommitHook(&KillAt);
      // One commit that replaces, removes, inserts and replaces again. The 300-byte insert in the
      // compacting cases does not fit in what the fillers left, so it forces compaction.
      mine->Commit({Put(2, "r0", "changed"), Drop(2, "r5"), Put(2, "new", std::string(c.compacting ? 300 : 10, 'n')),
                    Put(2, "r9", "changed")},
                   1);
      _exit(3);  // the hook never let it get here
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have died from the hook's SIGKILL, not exited, so the commit really stopped
    // at the chosen step.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    SegmentLock lock(records->segment(), milliseconds(1000));
    // The parent finds the lock's owner dead, so it gets kRecovered instead of kLocked.
    EXPECT_EQ(lock.result(), SharedSegment::LockResult::kRecovered);
    Contents now;
    for (std::size_t i = 0; i < records->Count(); ++i) {
      const SharedRecords::Record record = records->At(i);
      now[{record.group, std::string(record.name)}] = std::string(record.text);
    }
    // None of the dead writer's four changes may show, whichever step it reached.
    EXPECT_EQ(now, before);
    // Whatever the writer counted before it died, readers are told to look again.
    EXPECT_GT(records->Generation(), generation);
    // And the next writer goes on from there.
    ASSERT_TRUE(records->Commit({Put(2, "r0", "after")}, 0));
    EXPECT_EQ(records->At(*records->Find(2, "r0")).text, "after");
    // The lost Drop leaves r5 in place with its first text of 60 'f's ('a' + 5).
    EXPECT_EQ(records->At(*records->Find(2, "r5")).text, std::string(60, 'f'));
  }
}

}  // namespace
}  // namespace duvo3
