#include "platform/shm/object_names.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "lib/base/private_folder.h"
#include "platform/shm/instance_lease.h"
#include "platform/shm/shared_segment.h"

namespace duvo3 {
namespace {

// The user another user's objects belong to in these tests (which run as root, who may give
// a file away).
constexpr uid_t kOtherUser = 65534;

// Sets an environment variable for one scope ("" unsets it).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/duvo3-names-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// What another user sees of a name in /dev/shm does not let them make the application's next
// object first: the name ends in a part made with this user's key.
TEST(ObjectNamesTest, NamesEndInAPartOnlyTheUsersKeyMakes) {
  const std::string name = AppObjectName("A", "reg");
  const std::string visible = "/" + AppObjectPrefix("A") + "-reg-";
  ASSERT_EQ(name.rfind(visible, 0), 0u) << name;
  EXPECT_TRUE(std::regex_match(name.substr(visible.size()), std::regex("[0-9a-f]{16}"))) << name;
  EXPECT_EQ(AppObjectName("A", "reg"), name);
  EXPECT_NE(AppObjectName("A", "reg2"), name);

  const std::string keyFile = PrivateFolder() + "/duvo3-objects.key";
  EXPECT_EQ(ModeOf(keyFile), 0600u);

  // Another key (another user's, or this user's in another private folder) makes another name.
  ScratchFolder other;
  ScopedVariable runtime("XDG_RUNTIME_DIR", other.path());
  const std::string otherName = AppObjectName("A", "reg");
  ASSERT_EQ(otherName.rfind(visible, 0), 0u) << otherName;
  EXPECT_NE(otherName, name);
}

// Without a runtime folder closed to others, the lock files and the key go to a folder in the
// user's state folder, which is made, or closed, for this user alone; when another user holds
// it, nothing of the application can be had and the refusal says whose it is.
TEST(ObjectNamesTest, PrivateFolderFallsBackToAFolderOfTheUsersOwn) {
  ScratchFolder scratch;
  const std::string open = scratch.path() + "/open-runtime";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  ScopedVariable state("XDG_STATE_HOME", scratch.path() + "/state");
  const std::string fallback = scratch.path() + "/state/duvo3/runtime";
  for (const std::string& runtimeDir : {std::string(), open, std::string("relative")}) {
    ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeDir);
    EXPECT_EQ(PrivateFolder(), fallback) << "XDG_RUNTIME_DIR=" << runtimeDir;
    EXPECT_EQ(ModeOf(fallback), 0700u);
  }

  ScopedVariable runtime("XDG_RUNTIME_DIR", "");
  ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
  EXPECT_EQ(PrivateFolder(), fallback);
  EXPECT_EQ(ModeOf(fallback), 0700u) << "an open folder is closed";

  ASSERT_EQ(chown(fallback.c_str(), kOtherUser, kOtherUser), 0) << "needs root";
  TakeObjectRefusal();
  EXPECT_EQ(PrivateFolder(), "");
  const std::string refusal = TakeObjectRefusal();
  EXPECT_NE(refusal.find(fallback + " belongs to " + UserText(kOtherUser)), std::string::npos)
      << refusal;
  const std::string appId = "names-test-" + std::to_string(getpid());
  EXPECT_EQ(AppObjectName(appId, "reg"), "");
  EXPECT_FALSE(InstanceLease::Acquire(appId));
  bool busy = true;
  EXPECT_FALSE(SingleInstanceLock::TryAcquire(appId, busy));
  EXPECT_FALSE(busy);
  EXPECT_NE(TakeObjectRefusal().find(UserText(kOtherUser)), std::string::npos);
}

// An object that another user made under the application's name is never used, and the
// refusal names it and its owner.
TEST(ObjectNamesTest, AnotherUsersObjectIsRefusedByName) {
  const std::string name = AppObjectName("names-test-" + std::to_string(getpid()), "taken");
  const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchown(fd, kOtherUser, kOtherUser), 0) << "needs root";
  close(fd);
  TakeObjectRefusal();
  EXPECT_FALSE(SharedSegment::Open(name, 16, SharedSegment::OpenMode::kOpenOrCreate));
  const std::string refusal = TakeObjectRefusal();
  EXPECT_EQ(refusal, "/dev/shm" + name + " belongs to " + UserText(kOtherUser));
  shm_unlink(name.c_str());
}

}  // namespace
}  // namespace duvo3
