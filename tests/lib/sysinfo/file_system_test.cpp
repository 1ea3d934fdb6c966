// Files in use, the folder listing and the shell-style operation codes, on a folder fixture
// made in a temporary folder.
#include "lib/sysinfo/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"

namespace duvo3::testing {
namespace {

namespace fs = std::filesystem;

// ---- In use ----

TEST(LockTableTest, CountsHeldLocksOfOtherProcessesOnTheSameFile) {
  // Rows in the kernel lock table's form: number, kind, mode, access, holder, then device
  // major:minor:inode. The "->" row is a request waiting behind row 2, and the OFDLCK row's holder
  // is -1. The last line is not in that form and must be skipped.
  const char* table =
      "1: POSIX  ADVISORY  WRITE 100 08:01:4242 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 200 00:2f:77 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 300 00:2f:88 0 EOF\n"
      "3: OFDLCK ADVISORY  READ  -1 fd:00:99 0 EOF\n"
      "4: LEASE  ACTIVE    READ  400 00:2f:55 0 EOF\n"
      "5: POSIX  ADVISORY  READ  500 08:01:66 0 EOF\n"
      "garbage\n";
  // Each case asks whether some process other than `own` holds the file; a different device alone
  // (8:2 against 08:01) is enough for false.
  struct Case {
    FileIdentity file;
    pid_t own;
    bool held;
  } cases[] = {
      {{8, 1, 4242}, 1, true},
      {{8, 1, 4242}, 100, false},     // this process's own lock
      {{8, 2, 4242}, 1, false},       // another device
      {{0, 0x2f, 77}, 1, true},       // flock, hexadecimal device numbers
      {{0, 0x2f, 88}, 1, false},      // a waiting request holds nothing
      {{0xfd, 0, 99}, 1, true},       // an open-file-description lock names no holder
      {{0, 0x2f, 55}, 1, false},      // a lease keeps no one out
      {{8, 1, 66}, 1, true},          // a read lock keeps writers out
      {{8, 1, 1}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.inode);
    EXPECT_EQ(LockTableHoldsFile(table, c.file, c.own), c.held);
  }
  // An empty table holds nothing.
  EXPECT_FALSE(LockTableHoldsFile("", {8, 1, 4242}, 1));
}

// Runs a child that holds a lock of the given kind on `path` until `release` is called.
class LockingChild {
 public:
  enum class Kind { kFlock, kFcntl };
  // The child reports through `ready` whether it got the lock, then blocks reading `hold` until
  // the parent closes its write end, so the lock lasts exactly as long as the child. If a pipe
  // cannot be made, no child runs and locked() stays false.
  LockingChild(const std::string& path, Kind kind) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      // The child opens the file itself, so the lock belongs to the child's process and not to the
      // test's.
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock lock {};
      // With l_start and l_len left at zero, the record lock covers the whole file.
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      bool locked = fd >= 0 && (kind == Kind::kFlock ? ::flock(fd, LOCK_EX) == 0
                                                     : ::fcntl(fd, F_SETLK, &lock) == 0);
      char byte = locked ? 'L' : 'E';
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(hold[0], &byte, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    holdWrite_ = hold[1];
    char byte = 0;
    // Blocks until the child has written its byte, so a true result means the lock is in place
    // before any check. A child that exits without writing gives end-of-file and false.
    locked_ = ::read(ready[0], &byte, 1) == 1 && byte == 'L';
    ::close(ready[0]);
  }
  ~LockingChild() { Release(); }
  bool locked() const { return locked_; }
  // Closing the hold end wakes the child, which exits, and waiting for it makes sure its lock is
  // gone before the next check. Both fields are reset, so a second call, as from the destructor,
  // does nothing.
  void Release() {
    if (holdWrite_ >= 0) ::close(holdWrite_);
    holdWrite_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int holdWrite_ = -1;
  bool locked_ = false;
};

// A missing path and an empty path are not in use, while a folder and a file without write
// permission are. A backslash is accepted as a separator.
TEST(IsFileInUseTest, FoldersReadOnlyAndLockedFilesAreInUse) {
  TempFolder dir;
  dir.Write("free.txt", "x");
  dir.Write("readonly.txt", "x");
  ::chmod((dir / "readonly.txt").c_str(), 0444);
  EXPECT_FALSE(IsFileInUse(dir / "missing.txt"));
  EXPECT_FALSE(IsFileInUse(""));
  EXPECT_FALSE(IsFileInUse(dir / "free.txt"));
  EXPECT_FALSE(IsFileInUse(dir.path() + "\\free.txt"));
  EXPECT_TRUE(IsFileInUse(dir.path()));
  EXPECT_TRUE(IsFileInUse(dir / "readonly.txt"));

  // Each lock kind is reported while the child holds it, and no longer once Release has reaped the
  // child.
  for (LockingChild::Kind kind : {LockingChild::Kind::kFlock, LockingChild::Kind::kFcntl}) {
    LockingChild child(dir / "free.txt", kind);
    ASSERT_TRUE(child.locked());
    EXPECT_TRUE(IsFileInUse(dir / "free.txt"));
    child.Release();
    EXPECT_FALSE(IsFileInUse(dir / "free.txt"));
  }

  // This process's own fcntl lock is no other process's, and asking must not drop it.
  int fd = ::open((dir / "free.txt").c_str(), O_RDWR);
  // A POSIX record lock belongs to the process and is dropped when the process closes any
  // descriptor of the file. A check that opened and closed the file would therefore release this
  // lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
  // The process's own lock does not count as use.
  EXPECT_FALSE(IsFileInUse(dir / "free.txt"));
  // A second process tries the same write lock. It exits 1 if it gets the lock, which can only
  // happen if the check dropped the parent's lock, and 0 when it is refused.
  pid_t probe = ::fork();
  if (probe == 0) {
    struct flock taken {};
    taken.l_type = F_WRLCK;
    taken.l_whence = SEEK_SET;
    int own = ::open((dir / "free.txt").c_str(), O_RDWR);
    ::_exit(::fcntl(own, F_SETLK, &taken) == 0 ? 1 : 0);
  }
  int status = -1;
  ::waitpid(probe, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock was lost";
  ::close(fd);
}

// ---- Listing ----

// "folder-relative path" of each entry ("P" + name, with the fixture's path taken out), in
// the listing's order.
std::vector<std::string> Names(const std::vector<DirEntry>& entries, const std::string& root) {
  // The root's length is cut from the front of each folder; std::min keeps substr in range when a
  // folder is shorter than the root.
  std::vector<std::string> names;
  for (const DirEntry& e : entries) {
    std::string folder = e.folder.substr(std::min(root.size(), e.folder.size()));
    names.push_back(folder + e.name);
  }
  return names;
}

// Sorting lets the cases ignore the listing order, which the test checks separately.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The tree has a.txt at the top, sub/c.txt one level down and sub/deep/d.txt two levels down,
// which no mode may reach. The root ends with a separator, the form that lists a folder's
// contents.
class ListDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.txt", "abc");
    dir_.Write("sub/c.txt", "c");
    dir_.Write("sub/deep/d.txt", "deeper than any listing goes");
    root_ = dir_.path() + "/";
  }
  TempFolder dir_;
  std::string root_;
};

TEST_F(ListDirectoryTest, EachModeListsItsShareOnceInReverseEnumerationOrder) {
  struct Case {
    int mode;
    std::vector<std::string> names;
  } cases[] = {
      {kListAll, {".", "..", "a.txt", "sub"}},
      {kListFolders, {".", "..", "sub"}},
      {kListFiles, {"a.txt"}},
      // The folder's files once, each sub-folder with everything in it.
      {kListTwoLevels, {"a.txt", "sub", "sub/.", "sub/..", "sub/c.txt", "sub/deep"}},
      {kListTwoLevelsFolders, {"sub", "sub/.", "sub/..", "sub/deep"}},
      {5, {}},
      {-1, {}},
  };
  // The plain modes include "." and ".." among the folders, and the files mode drops all folders.
  // The two-level modes list the top items without dots, then each sub-folder's own items. Unknown
  // mode numbers list nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(Sorted(Names(ListDirectory(root_, c.mode), root_)), c.names);
  }

  // The item enumerated last comes first.
  std::vector<std::string> enumerated;
  // directory_iterator gives the file system's own order, which the listing reverses.
  for (const auto& item : fs::directory_iterator(root_)) enumerated.push_back(item.path().filename());
  std::vector<std::string> files;
  for (const std::string& name : Names(ListDirectory(root_, kListAll), root_)) {
    if (name != "." && name != "..") files.push_back(name);
  }
  std::reverse(enumerated.begin(), enumerated.end());
  EXPECT_EQ(files, enumerated);
  // A sub-folder's group: the folder, then its own items.
  const std::vector<std::string> twoLevels = Names(ListDirectory(root_, kListTwoLevels), root_);
  auto sub = std::find(twoLevels.begin(), twoLevels.end(), "sub");
  ASSERT_NE(sub, twoLevels.end());
  // There must be at least five items from "sub" onward: the folder and its four items, compared
  // as a set right after it.
  ASSERT_GE(twoLevels.end() - sub, 5);
  EXPECT_EQ(Sorted({sub + 1, sub + 5}), (std::vector<std::string>{"sub/.", "sub/..", "sub/c.txt", "sub/deep"}));
}

TEST_F(ListDirectoryTest, ItemsCarryTheirFolderSizeAndTimes) {
  // A path naming one file, written with backslashes, yields only that item, with its folder given
  // in forward slashes and ending in a separator. Size 1 is the byte written in SetUp.
  const std::vector<DirEntry> one = ListDirectory(dir_.path() + "\\sub\\c.txt", kListAll);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].name, "c.txt");
  EXPECT_EQ(one[0].folder, root_ + "sub/");
  EXPECT_FALSE(one[0].isDirectory);
  EXPECT_EQ(one[0].size, 1);
  // ctime's fixed form: the day of the month padded with a space to two characters, and a newline
  // at the end.
  const std::regex ctimeForm("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d \\d{4}\n");
  EXPECT_TRUE(std::regex_match(one[0].created, ctimeForm)) << one[0].created;
  EXPECT_TRUE(std::regex_match(one[0].modified, ctimeForm)) << one[0].modified;

  // Without a trailing separator, a folder path names the folder itself, so the mode has no effect
  // and the folder's size reads 0.
  const std::vector<DirEntry> folder = ListDirectory(dir_ / "sub", kListFiles);  // mode ignored
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0].name, "sub");
  EXPECT_EQ(folder[0].folder, root_);
  EXPECT_TRUE(folder[0].isDirectory);
  EXPECT_EQ(folder[0].size, 0);

  // A name with no separator, a missing folder, a file followed by a separator and an empty path
  // all list nothing.
  EXPECT_TRUE(ListDirectory("no-separator-and-missing", kListAll).empty());
  EXPECT_TRUE(ListDirectory(dir_ / "missing/", kListAll).empty());
  EXPECT_TRUE(ListDirectory(dir_ / "a.txt/", kListAll).empty());
  EXPECT_TRUE(ListDirectory("", kListAll).empty());
}

TEST_F(ListDirectoryTest, FilesOfTwoGibibytesAndMoreKeepTheirSize) {
  // 3 GiB plus 5 bytes is 3221225477, past the signed 32-bit range, so a size kept in a signed
  // 32-bit value could not hold it.
  const std::int64_t size = (std::int64_t{3} << 30) + 5;
  { std::ofstream(dir_ / "big.bin"); }
  // truncate extends the empty file sparsely, so the test needs almost no disk space.
  ASSERT_EQ(::truncate((dir_ / "big.bin").c_str(), size), 0);
  const std::vector<DirEntry> files = ListDirectory(root_, kListFiles);
  auto big = std::find_if(files.begin(), files.end(), [](const DirEntry& e) { return e.name == "big.bin"; });
  ASSERT_NE(big, files.end());
  EXPECT_EQ(big->size, size);
}

// TZ is set to UTC so the texts are fixed. The environment is restored when the block ends, and
// the second tzset makes the C library reread the restored zone.
TEST(CtimeTextTest, HasTheRuntimeLibrarysFormInEnglish) {
  {
    ScopedEnvironment environment;
    environment.Set("TZ", "UTC");
    ::tzset();
    EXPECT_EQ(CtimeText(0), "Thu Jan  1 00:00:00 1970\n");
    EXPECT_EQ(CtimeText(1700000000), "Tue Nov 14 22:13:20 2023\n");
  }
  ::tzset();
}

// ---- Shell-style operations ----

TEST(ShellFileOperationTest, CodesChooseTheOperation) {
  TempFolder dir;
  dir.Write("a.txt", "a");
  // Code 2 copies, 4 renames and 1 moves, creating the missing folder "moved" on the way; each
  // returns 0.
  EXPECT_EQ(ShellFileOperation(2, dir / "a.txt", dir / "copied.txt"), 0);
  EXPECT_EQ(ShellFileOperation(4, dir / "copied.txt", dir / "renamed.txt"), 0);
  EXPECT_EQ(ShellFileOperation(1, dir / "renamed.txt", dir / "moved/here.txt"), 0);
  EXPECT_TRUE(fs::exists(dir / "moved/here.txt"));
  EXPECT_FALSE(fs::exists(dir / "renamed.txt"));
  // Code 3 removes the folder with its contents and ignores the empty second path.
  EXPECT_EQ(ShellFileOperation(3, dir / "moved", ""), 0);
  EXPECT_FALSE(fs::exists(dir / "moved"));
  // Any other code returns -1 and touches neither file, as the checks after the loop confirm.
  for (int code : {0, 5, 7, -1}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(ShellFileOperation(code, dir / "a.txt", dir / "other.txt"), -1);
  }
  // A move from a missing source fails with -1.
  EXPECT_EQ(ShellFileOperation(1, dir / "missing.txt", dir / "x.txt"), -1);
  EXPECT_TRUE(fs::exists(dir / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "other.txt"));
}

}  // namespace
}  // namespace duvo3::testing
