#include "platform/shm/object_names.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <utility>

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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A key of the user's own that is damaged (a crash before it was flushed, a file system that
// lost it) or open to others (a home restored with other modes) is replaced by a new one
// closed to others; another user's key is never touched, and what cannot be replaced is
// refused with what is wrong with it rather than whose it is.
TEST(ObjectNamesTest, DamagedOrExposedKeyOfTheUsersOwnIsReplaced) {
  const std::string whole = "0123456789ABCDEF0123456789abcdef";
  struct Case {
    const char* what;
    std::string content;  // of a file at the key's name
    mode_t mode;
    uid_t owner;          // 0: this user (the tests run as root)
    enum { kFile, kLink, kFolder } kind;
    const char* refused;  // what the refusal says; nullptr when a key is had
    bool keeps;           // the key text is kept as it was
  };
  const Case cases[] = {
      {"a whole key", whole, 0600, 0, Case::kFile, nullptr, true},
      {"an empty file", "", 0600, 0, Case::kFile, nullptr, false},
      {"a short key", whole.substr(0, 20), 0600, 0, Case::kFile, nullptr, false},
      {"a long key", whole + "0", 0600, 0, Case::kFile, nullptr, false},
      {"no hex text", std::string(32, '\0'), 0600, 0, Case::kFile, nullptr, false},
      {"a key others may read", whole, 0644, 0, Case::kFile, nullptr, false},
      {"a link to a whole key", whole, 0600, 0, Case::kLink, nullptr, false},
      {"another user's key", whole, 0600, kOtherUser, Case::kFile, "belongs to", true},
      {"a folder", "", 0700, 0, Case::kFolder, "is damaged", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder runtime;
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path());
    const std::string key = runtime.path() + "/duvo3-objects.key";
    const std::string written = c.kind == Case::kLink ? runtime.path() + "/elsewhere" : key;
    if (c.kind == Case::kFolder) {
      ASSERT_EQ(mkdir(key.c_str(), c.mode), 0);
    } else {
      std::ofstream(written, std::ios::binary) << c.content;
      ASSERT_EQ(chmod(written.c_str(), c.mode), 0);
      ASSERT_EQ(chown(written.c_str(), c.owner, c.owner), 0) << "needs root";
      if (c.kind == Case::kLink) {
        ASSERT_EQ(symlink(written.c_str(), key.c_str()), 0);
      }
    }
    TakeObjectRefusal();
    const std::string name = AppObjectName("A", "reg");
    const std::string refusal = TakeObjectRefusal();
    if (c.refused != nullptr) {
      EXPECT_EQ(name, "");
      EXPECT_NE(refusal.find(key + " " + c.refused), std::string::npos) << refusal;
      if (c.owner != 0) {
        EXPECT_NE(refusal.find(UserText(c.owner)), std::string::npos) << refusal;
      } else {
        EXPECT_EQ(refusal.find(UserText(geteuid())), std::string::npos) << refusal;
      }
    } else {
      EXPECT_NE(name, "") << refusal;
      EXPECT_EQ(refusal, "");
    }
    if (c.kind == Case::kFolder) continue;
    struct stat info;
    ASSERT_EQ(lstat(key.c_str(), &info), 0);
    if (c.keeps) {
      EXPECT_EQ(Slurp(key), c.content);
      EXPECT_EQ(info.st_mode & 07777, c.mode);
      continue;
    }
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(std::regex_match(Slurp(key), std::regex("[0-9A-Fa-f]{32}"))) << Slurp(key);
    EXPECT_NE(Slurp(key), whole);
    if (c.kind == Case::kLink) {
      EXPECT_EQ(Slurp(written), whole) << "the link's target is kept";
    }
  }
}

// A process of the user's that holds the key's repair lock and was stopped (a debugger, a
// suspended shell job) holds back the start of no application for longer than a bounded
// wait: the key is then not repaired, and the refusal says why.
TEST(ObjectNamesTest, RepairWaitsForAStoppedHolderOnlySoLong) {
  ScratchFolder runtime;
  ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path());
  const std::string key = runtime.path() + "/duvo3-objects.key";
  std::ofstream(key, std::ios::binary) << "";  // damaged: repaired under the lock
  ASSERT_EQ(chmod(key.c_str(), 0600), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = open((key + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0) (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool holds = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  ASSERT_EQ(kill(holder, SIGSTOP), 0);
  auto name = std::async(std::launch::async, [] {
    TakeObjectRefusal();
    const std::string made = AppObjectName("A", "reg");
    return std::make_pair(made, TakeObjectRefusal());
  });
  // The bound is seconds; a call that waits for the holder would wait until it is killed.
  const bool ended = name.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(holds) << "the holder took no lock";
  EXPECT_TRUE(ended) << "the key's repair waited for the stopped holder";
  const auto [made, refusal] = name.get();
  EXPECT_EQ(made, "");
  EXPECT_NE(refusal.find(key + " is damaged, and " + key + ".lock was not had within"),
            std::string::npos)
      << refusal;
  EXPECT_EQ(Slurp(key), "") << "replaced without the lock";
}

// A key that a running application's processes made their objects' names with is never
// replaced: a damaged one is refused, an exposed one used as it is, until no application of
// the user runs. The objects of a run that ended (a crash left them) hold nothing back.
TEST(ObjectNamesTest, KeyOfARunningApplicationIsNeverReplaced) {
  const std::string whole = "0123456789ABCDEF0123456789abcdef";
  struct Case {
    const char* what;
    std::string content;
    mode_t mode;
    bool running;      // the objects' application runs (else a run of it ended leaving them)
    bool named;        // a name is made (with the key as it is, unless replaced)
    const char* refused;  // what the refusal says; nullptr for none
    bool replaced;
  };
  const Case cases[] = {
      {"a damaged key while an application runs", "", 0600, true, false,
       "is damaged, and it is not replaced while one of the user's applications runs", false},
      {"an exposed key while an application runs", whole, 0644, true, true, nullptr, false},
      {"a damaged key beside a dead run's objects", "", 0600, false, true, nullptr, true},
      {"an exposed key beside a dead run's objects", whole, 0644, false, true, nullptr, true},
  };
  const std::string appId = "names-running-" + std::to_string(getpid());
  const std::string probe = "/" + AppObjectPrefix(appId) + "-probe";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder runtime;
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path());
    std::unique_ptr<InstanceLease> lease;
    auto join = [&] {
      lease = InstanceLease::Acquire(appId);
      const int fd = shm_open(probe.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd >= 0) close(fd);
      return lease != nullptr && fd >= 0;
    };
    if (c.running) {
      ASSERT_TRUE(join());
    } else {
      const pid_t run = fork();
      ASSERT_GE(run, 0);
      if (run == 0) _exit(join() ? 0 : 1);  // ends without leaving: its objects stay
      int status = -1;
      waitpid(run, &status, 0);
      ASSERT_EQ(status, 0) << "the run did not join";
    }
    const std::string key = runtime.path() + "/duvo3-objects.key";
    std::ofstream(key, std::ios::binary) << c.content;
    ASSERT_EQ(chmod(key.c_str(), c.mode), 0);

    TakeObjectRefusal();
    const std::string name = AppObjectName("another-app", "reg");
    const std::string refusal = TakeObjectRefusal();
    EXPECT_EQ(name != "", c.named) << name;
    if (c.refused != nullptr) {
      EXPECT_NE(refusal.find(key + " " + c.refused), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
    }
    if (c.replaced) {
      EXPECT_TRUE(std::regex_match(Slurp(key), std::regex("[0-9A-Fa-f]{32}"))) << Slurp(key);
      EXPECT_NE(Slurp(key), whole);
      EXPECT_EQ(ModeOf(key), 0600u);
    } else {
      EXPECT_EQ(Slurp(key), c.content);
      EXPECT_EQ(ModeOf(key), c.mode);
    }
    if (c.running && !c.named) {
      // Once the application ended, the next look repairs it.
      lease.reset();
      EXPECT_NE(AppObjectName("another-app", "reg"), "") << TakeObjectRefusal();
      EXPECT_EQ(ModeOf(key), 0600u);
    }
    lease.reset();
    UnlinkAppObjects(appId);
  }
}

std::string MachineName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

// Machines that share a home (over NFS) each have their own fallback folder, so that one
// machine's lock files never hold back another's applications: the folder's name holds the
// machine's name, here another machine's made by a namespace of its own.
TEST(ObjectNamesTest, FallbackFolderIsTheMachinesOwn) {
  ScratchFolder scratch;
  ScopedVariable runtime("XDG_RUNTIME_DIR", "");
  ScopedVariable state("XDG_STATE_HOME", scratch.path() + "/state");
  const std::string here = PrivateFolder();
  EXPECT_EQ(here, scratch.path() + "/state/duvo3/runtime-" + MachineName());
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char other[] = "other-machine";
    std::string folder = "no namespace";
    if (unshare(CLONE_NEWUTS) == 0 && sethostname(other, sizeof other - 1) == 0) {
      folder = PrivateFolder();
    }
    (void)!write(pipeEnds[1], folder.data(), folder.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string there;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) there.append(buffer, got);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(there, scratch.path() + "/state/duvo3/runtime-other-machine") << "needs root";
  EXPECT_NE(there, here);
}

// Without a runtime folder closed to others, the lock files and the key go to a folder in the
// user's state folder, which is made, or closed, for this user alone; when another user holds
// it, nothing of the application can be had and the refusal says whose it is.
TEST(ObjectNamesTest, PrivateFolderFallsBackToAFolderOfTheUsersOwn) {
  ScratchFolder scratch;
  const std::string open = scratch.path() + "/open-runtime";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  // A link to a folder of this user's closed to others: its owner may point it elsewhere while
  // the application runs.
  const std::string closed = scratch.path() + "/closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0700), 0);
  const std::string linked = scratch.path() + "/linked";
  ASSERT_EQ(symlink(closed.c_str(), linked.c_str()), 0);
  ScopedVariable state("XDG_STATE_HOME", scratch.path() + "/state");
  const std::string fallback = scratch.path() + "/state/duvo3/runtime-" + MachineName();
  for (const std::string& runtimeDir : {std::string(), open, std::string("relative"), linked}) {
    ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeDir);
    EXPECT_EQ(PrivateFolder(), fallback) << "XDG_RUNTIME_DIR=" << runtimeDir;
    EXPECT_EQ(ModeOf(fallback), 0700u);
  }

  ScopedVariable runtime("XDG_RUNTIME_DIR", "");
  ASSERT_EQ(chmod(fallback.c_str(), 0755), 0);
  EXPECT_EQ(PrivateFolder(), fallback);
  EXPECT_EQ(ModeOf(fallback), 0700u) << "an open folder is closed";

  // Nor does a link count in the fallback's place.
  const std::string moved = scratch.path() + "/moved";
  ASSERT_EQ(rename(fallback.c_str(), moved.c_str()), 0);
  ASSERT_EQ(symlink(moved.c_str(), fallback.c_str()), 0);
  TakeObjectRefusal();
  EXPECT_EQ(PrivateFolder(), "");
  EXPECT_NE(TakeObjectRefusal().find(fallback + " is a link"), std::string::npos);
  ASSERT_EQ(unlink(fallback.c_str()), 0);
  ASSERT_EQ(rename(moved.c_str(), fallback.c_str()), 0);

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
