/*
 * Tests log rotation. A log moves to a name stamped with the given number only when its size is
 * strictly above the limit. A missing file or an empty path is left alone. The rotated name puts
 * "-stamp" before the extension.
 */
#include "lib/base/log_rotation.h"

#include <gtest/gtest.h>

#include "lib/base/temp_folder.h"
#include "lib/base/files.h"

namespace duvo3 {
namespace {

TEST(LogRotation, AtTheLimitStaysOneByteOverMoves) {
  struct Case {
    size_t size;
    std::int64_t limit;
    bool moved;
  } cases[] = {
      {100, 100, false},
      {101, 100, true},
      {0, 0, false},
      {1, 0, true},
      {kHostLogSizeLimit, kHostLogSizeLimit, false},
      {kHostLogSizeLimit + 1, kHostLogSizeLimit, true},
  };
  for (const auto& c : cases) {
    testing::TempFolder folder;
    folder.Write("app.log", std::string(c.size, 'x'));
    const std::string log = folder / "app.log";
    // Stamp 1700000000123 sends the log to app-1700000000123.log, which is checked next.
    EXPECT_EQ(RotateLogIfOver(log, c.limit, 1700000000123ULL), c.moved) << c.size;
    std::string rotated = folder / "app-1700000000123.log";
    EXPECT_EQ(FileExists(log), !c.moved) << c.size;
    EXPECT_EQ(FileExists(rotated), c.moved) << c.size;
    if (c.moved) {
      // The moved file keeps every byte of the log.
      EXPECT_EQ(ReadFileText(rotated).size(), c.size);
    }
  }
}

TEST(LogRotation, MissingFileIsLeftAlone) {
  testing::TempFolder folder;
  EXPECT_FALSE(RotateLogIfOver(folder / "none.log", 0, 1));
  // An empty path counts as missing.
  EXPECT_FALSE(RotateLogIfOver("", 0, 1));
}

TEST(LogRotation, RotatedNameReplacesTheExtension) {
  EXPECT_EQ(RotatedLogPath("/a/logs/hello.log", 1234567890123ULL), "/a/logs/hello-1234567890123.log");
  EXPECT_EQ(RotatedLogPath("/x/duvo3.log", 5), "/x/duvo3-5.log");
}

}  // namespace
}  // namespace duvo3
