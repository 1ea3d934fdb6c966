// Reads of whole files within a bound: the reads a page asks for, of files of any size.
#include "lib/base/files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::TempFolder;

// A read for a page stops at its bound: a file the size of the bound is read whole, one byte
// more is not read at all, and a file that says nothing of its size, or never ends, is read
// only a piece beyond the bound.
TEST(WholeFiles, AReadWithinABoundStopsThere) {
  TempFolder dir;
  const std::string arguments = ReadFileText("/proc/self/cmdline");
  ASSERT_GT(arguments.size(), 2u);
  struct Case {
    std::string path;
    std::size_t length;  // written there first, unless the path is under /proc or missing
    std::size_t limit;
    std::optional<std::string> expected;  // the file's bytes when it is read whole
  } cases[] = {
      {dir / "empty", 0, 0, ""},
      {dir / "at", 4096, 4096, std::string(4096, 'a')},
      {dir / "over", 4097, 4096, std::nullopt},
      {dir / "far-over", 100000, 5000, std::nullopt},
      {dir / "under-a-piece", 10, 1 << 20, std::string(10, 'a')},
      {dir / "missing", 0, 10, ""},
      {"/proc/self/cmdline", 0, 1 << 20, arguments},
      {"/proc/self/cmdline", 0, 2, std::nullopt},
      // Holds an entry for every page of the address space: never read to its end.
      {"/proc/self/pagemap", 0, 1 << 20, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
    if (c.path.rfind(dir.path(), 0) == 0 && c.path != dir / "missing") {
      ASSERT_TRUE(WriteFileText(c.path, std::string(c.length, 'a'), "1"));
    }
    const std::optional<std::string> read = ReadFileTextWithin(c.path, c.limit);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << (read ? read->size() : 0);
    if (read) EXPECT_TRUE(*read == *c.expected) << read->size();
  }
}

}  // namespace
}  // namespace duvo3
