/*
 * Tests PrivateTempFolder. Create makes the folder, and its missing parents, with mode 0700
 * whatever the umask. The destructor removes the folder with all its content. A folder that
 * already exists is refused and left as it was.
 */
#include "lib/archive/private_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "archive_test_support.h"

namespace duvo3 {
namespace {

TEST(PrivateTempFolder, IsPrivateWhateverTheUmaskAndGoesWithItsContent) {
  test::ScratchDir scratch;
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
    SCOPED_TRACE(mask);
    const std::string path = scratch / "root/sub/folder";
    {
      const mode_t previous = umask(mask);
      PrivateTempFolder folder(path);
      const bool created = folder.Create();
      // The umask is restored before any assertion, so a failed check cannot leave it changed for
      // later cases.
      umask(previous);
      ASSERT_TRUE(created);
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0700u);
      test::WriteFile(path + "/a/b.txt", "x");
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(scratch / "root");
  }
}

TEST(PrivateTempFolder, LeavesAnythingAlreadyThereAlone) {
  test::ScratchDir scratch;
  test::WriteFile(scratch / "taken/keep.txt", "keep");
  {
    PrivateTempFolder folder(scratch / "taken");
    EXPECT_FALSE(folder.Create());
  }
  EXPECT_EQ(test::ReadFile(scratch / "taken/keep.txt"), "keep");
}

}  // namespace
}  // namespace duvo3
