#include "lib/base/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace duvo3 {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(PrivateFolderTest, MakesOrClosesTheFolderAndItsMissingParents) {
  testing::TempFolder temp;
  const mode_t umaskBefore = umask(0);  // the widest umask: modes come from the code alone
  // A missing folder and its missing parents.
  const std::string deep = temp / "a/b/c";
  std::string problem;
  EXPECT_TRUE(MakePrivateFolder(deep, &problem)) << problem;
  EXPECT_EQ(ModeOf(deep), 0700u);
  EXPECT_EQ(ModeOf(temp / "a/b"), 0700u);
  // An existing folder open to others, as an earlier run left it, with its content.
  const std::string open = temp / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  temp.Write("open/cookies.sqlite", "x");
  EXPECT_TRUE(MakePrivateFolder(open, &problem)) << problem;
  EXPECT_EQ(ModeOf(open), 0700u);
  EXPECT_TRUE(MakePrivateFolder(open, &problem)) << "a closed folder stays usable";
  umask(umaskBefore);
}

TEST(PrivateFolderTest, RefusesWhatIsNoFolderOfThisUsersOwn) {
  testing::TempFolder temp;
  temp.Write("file", "x");
  const std::string shared = temp / "shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string foreign = temp / "foreign";
  ASSERT_EQ(mkdir(foreign.c_str(), 0755), 0);
  // Another user's folder: the tests run as root, who may give one away.
  ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0) << "needs root";
  // A link to a folder of this user's: what it points to could change after the check.
  const std::string target = temp / "target";
  ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
  ASSERT_EQ(chmod(target.c_str(), 0755), 0);
  const std::string linked = temp / "linked";
  ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);

  struct Case {
    std::string path;
    std::string said;  // what the problem says
    mode_t modeAfter;  // the mode it keeps
  };
  const Case cases[] = {
      {temp / "file", "is no folder", 0},
      {shared, "a folder that users share", 01777},
      {foreign, "belongs to " + UserText(65534), 0755},
      {linked, "is a link", 0755},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_FALSE(MakePrivateFolder(c.path, &problem)) << c.path;
    EXPECT_NE(problem.find(c.path), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.said), std::string::npos) << problem;
    if (c.modeAfter != 0) EXPECT_EQ(ModeOf(c.path), c.modeAfter) << c.path;
  }
  EXPECT_NE(UserText(65534).find("(uid 65534)"), std::string::npos);
}

}  // namespace
}  // namespace duvo3
