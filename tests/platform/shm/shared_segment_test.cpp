/*
 * These tests cover the named shared segment underneath the records. Two mappings of one name
 * share the payload bytes and the generation counter. Open refuses a missing segment, a size that
 * does not match, and a segment that others can read. The lock times out against a stopped holder
 * and recovers from a killed one, bumping the generation. A second lock from the process already
 * holding it fails at once. SegmentLock is the scoped way these tests take the lock, exposing
 * held() and result().
 */
#include "platform/shm/shared_segment.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/shm/holding_child.h"

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string UniqueName(const char* what) {
  static int counter = 0;
  // `what` tells apart the several segments one test may make.
  return "/duvo3-test-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(++counter);
}

class SegmentTest : public ::testing::Test {
 protected:
  void TearDown() override { SharedSegment::Unlink(name_); }
  std::string name_ = UniqueName("seg");
};

TEST_F(SegmentTest, PayloadAndGenerationAreSharedBetweenMappings) {
  auto writer = SharedSegment::Open(name_, 16, SharedSegment::OpenMode::kOpenOrCreate);
  ASSERT_TRUE(writer);
  auto reader = SharedSegment::Open(name_, 16, SharedSegment::OpenMode::kOpenExisting);
  ASSERT_TRUE(reader);

  SegmentLock lock(*writer, milliseconds(100));
  ASSERT_TRUE(lock.held());
  // A fresh segment starts with a zeroed payload and generation 0.
  EXPECT_EQ(std::string(reader->Payload(), 16), std::string(16, '\0'));
  EXPECT_EQ(reader->Generation(), 0u);
  // Bytes written through the writer's mapping must be visible through the reader's with no
  // further call.
  std::memcpy(writer->Payload(), "{\"a\":1}", 7);
  writer->SetGeneration(5);
  EXPECT_EQ(std::string(reader->Payload(), 7), "{\"a\":1}");
  EXPECT_EQ(reader->Generation(), 5u);
}

TEST_F(SegmentTest, RefusesMissingForeignAndMismatchedSegments) {
  EXPECT_FALSE(SharedSegment::Open(name_, 16, SharedSegment::OpenMode::kOpenExisting));

  auto made = SharedSegment::Open(name_, 16, SharedSegment::OpenMode::kOpenOrCreate);
  ASSERT_TRUE(made);
  struct stat info;
  ASSERT_EQ(stat(("/dev/shm" + name_).c_str(), &info), 0);
  // The segment is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // An existing segment opened with a different size is refused.
  EXPECT_FALSE(SharedSegment::Open(name_, 32, SharedSegment::OpenMode::kOpenExisting));

  // A segment others can read is not ours to trust.
  const std::string open = UniqueName("open");
  // O_EXCL ensures this test made the object; fchmod then opens it to group and others, and even
  // kOpenOrCreate must refuse to use it.
  const int fd = shm_open(open.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  fchmod(fd, 0644);
  close(fd);
  EXPECT_FALSE(SharedSegment::Open(open, 16, SharedSegment::OpenMode::kOpenOrCreate));
  SharedSegment::Unlink(open);
}

// A child that maps the segment, takes its lock, writes `text` and then waits.
pid_t StartLockHolder(const std::string& name, const std::string& text) {
  return StartHoldingChild([&] {
    auto segment = SharedSegment::Open(name, 64, SharedSegment::OpenMode::kOpenExisting);
    // If the child could not open or lock, it hands back a null segment instead of holding
    // anything.
    if (!segment || segment->Lock(milliseconds(1000)) != SharedSegment::LockResult::kLocked) {
      segment.reset();
    } else {
      std::memcpy(segment->Payload(), text.data(), text.size());
    }
    return segment;
  });
}

TEST_F(SegmentTest, StoppedHolderTimesOutAndKilledHolderIsRecovered) {
  auto segment = SharedSegment::Open(name_, 64, SharedSegment::OpenMode::kOpenOrCreate);
  ASSERT_TRUE(segment);
  const pid_t holder = StartLockHolder(name_, "held");
  ASSERT_GT(holder, 0);
  // SIGSTOP keeps the holder alive, so its lock stays held and cannot be treated as abandoned.
  kill(holder, SIGSTOP);

  const auto start = Clock::now();
  EXPECT_EQ(segment->Lock(milliseconds(200)), SharedSegment::LockResult::kTimedOut);
  // 190 rather than 200 leaves room for clock granularity.
  EXPECT_GE(Clock::now() - start, milliseconds(190));

  kill(holder, SIGKILL);
  // Reaping the child ensures it is fully dead before the next lock attempt.
  waitpid(holder, nullptr, 0);
  const auto generation = [&] {
    SegmentLock lock(*segment, milliseconds(1000));
    EXPECT_EQ(lock.result(), SharedSegment::LockResult::kRecovered);
    // Recovery keeps what the dead holder wrote.
    EXPECT_EQ(std::string(segment->Payload(), 4), "held");
    // Readers must look again at what the dead owner may have changed.
    EXPECT_NE(segment->Generation(), 0u);
    return segment->Generation();
  }();
  // Consistent again: the next lock is an ordinary one and nothing moved.
  SegmentLock lock(*segment, milliseconds(100));
  EXPECT_EQ(lock.result(), SharedSegment::LockResult::kLocked);
  EXPECT_EQ(segment->Generation(), generation);
}

TEST_F(SegmentTest, SecondLockFromTheOwnerFailsAtOnce) {
  auto segment = SharedSegment::Open(name_, 16, SharedSegment::OpenMode::kOpenOrCreate);
  ASSERT_TRUE(segment);
  SegmentLock lock(*segment, milliseconds(100));
  ASSERT_TRUE(lock.held());
  const auto start = Clock::now();
  // A time-out far longer than any busy machine's delay: failing well before it is failing at once.
  EXPECT_EQ(segment->Lock(milliseconds(60000)), SharedSegment::LockResult::kFailed);
  EXPECT_LT(Clock::now() - start, milliseconds(10000));
}

}  // namespace
}  // namespace duvo3
