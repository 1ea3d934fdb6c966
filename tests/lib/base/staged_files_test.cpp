// Files written under temporary names: what a rename may replace, what a crash leaves behind
// and who removes it, and the thread that does the file work the main loop hands off.
#include "lib/base/staged_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/base/file_work.h"
#include "lib/base/files.h"
#include "temp_folder.h"

namespace duvo3 {
namespace {

using testing::TempFolder;

bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A process id that no process has: a child that ended and was reaped.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ReplaceByRenameTest, OnlyNothingAFileOrALinkMayTakeANewFile) {
  TempFolder dir;
  ASSERT_FALSE(dir.path().empty());
  dir.Write("file.txt", "x");
  ASSERT_EQ(::symlink((dir / "file.txt").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (dir / "device-link").c_str()), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string path;
    bool replaceable;
  } cases[] = {
      {dir / "missing.pdf", true},
      {dir / "file.txt", true},
      // The link itself is replaced, never what it names.
      {dir / "link", true},
      {dir / "dangling", true},
      {dir / "device-link", true},
      {dir / "folder", false},
      {dir / "fifo", false},
      {socketPath, false},
      // Only looked at, never written.
      {"/dev/zero", false},
      {dir / "file.txt/under", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MayReplaceByRename(c.path), c.replaceable) << c.path;
  ::close(listener);
}

// A FIFO stays a FIFO whichever writer would take its name, and the writer says why.
TEST(ReplaceByRenameTest, WritersLeaveWhatIsNoFileAsItWas) {
  TempFolder dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);

  std::string temp;
  int fd = CreateTempFileIn(dir.path(), temp);
  ASSERT_GE(fd, 0);
  ::close(fd);
  errno = 0;
  EXPECT_FALSE(RenameDurably(temp, fifo));
  EXPECT_EQ(errno, ENXIO);
  EXPECT_TRUE(IsFifo(fifo));
  errno = 0;
  EXPECT_FALSE(RenameDurably(temp, dir / "folder"));
  EXPECT_EQ(errno, EISDIR);
  // The new file is still the caller's, to remove.
  EXPECT_TRUE(Exists(temp));
  ::unlink(temp.c_str());

  {
    StagedFiles staged;
    fd = staged.Create(dir / "plain.txt");
    ASSERT_GE(fd, 0);
    ::close(fd);
    fd = staged.Create(fifo);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(staged.Commit());
  }
  EXPECT_TRUE(IsFifo(fifo));
  // No name was taken, and nothing of the staged files is left.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"fifo", "folder"}));

  EXPECT_FALSE(WriteFileText(fifo, "x", "1"));
  EXPECT_TRUE(IsFifo(fifo));
}

TEST(StaleTempFilesTest, OnlyThisUsersFilesOfEndedProcessesGo) {
  TempFolder dir;
  ASSERT_FALSE(dir.path().empty());
  std::string own;
  const int fd = CreateTempFileIn(dir.path(), own);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string name = std::filesystem::path(own).filename().string();
  const std::string prefix = ".duvo3-" + std::to_string(::getpid()) + "-";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  EXPECT_EQ(name.size(), prefix.size() + 12) << name;

  const std::string ended = ".duvo3-" + std::to_string(EndedProcess()) + "-";
  dir.Write(ended + "0123456789ab", "left by a crash");
  dir.Write(ended + "ffffffffffff", "left by a crash too");
  dir.Write(ended + "another-user", "not a name of ours");
  dir.Write(ended + "0123456789AB", "not a name of ours");
  dir.Write(".duvo3-0123456789ab", "a name without a process");
  dir.Write(ended + "0123456789ab.pdf", "not a name of ours");
  dir.Write(ended + "fedcba987654", "another user's");
  // The tests run as root, who may give a file away.
  ASSERT_EQ(::chown((dir / (ended + "fedcba987654")).c_str(), 65534, 65534), 0);
  ASSERT_EQ(::mkdir((dir / (ended + "aaaaaaaaaaaa")).c_str(), 0700), 0);

  RemoveStaleTempFiles(dir.path());

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {name,
                                       ".duvo3-0123456789ab",
                                       ended + "0123456789AB",
                                       ended + "0123456789ab.pdf",
                                       ended + "aaaaaaaaaaaa",
                                       ended + "another-user",
                                       ended + "fedcba987654"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST(FileWorkTest, RunsOffTheCallersThreadInTheOrderItCame) {
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<bool> elsewhere{true};
  std::atomic<bool> release{false};
  // The first piece holds the thread: the rest wait behind it and the caller does not.
  QueueFileWork([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  for (int i = 0; i < 20; ++i) {
    QueueFileWork([&, i] {
      if (std::this_thread::get_id() == caller) elsewhere = false;
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
    });
  }
  EXPECT_FALSE(AwaitFileWork(std::chrono::milliseconds(50)));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  release = true;
  ASSERT_TRUE(AwaitFileWork(std::chrono::seconds(60)));
  EXPECT_TRUE(elsewhere);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  // A piece that throws is logged, and the next still runs.
  bool ran = false;
  QueueFileWork([] { throw std::runtime_error("file work failed"); });
  QueueFileWork([&] { ran = true; });
  ASSERT_TRUE(AwaitFileWork(std::chrono::seconds(60)));
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace duvo3
