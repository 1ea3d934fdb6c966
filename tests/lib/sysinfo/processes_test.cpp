#include "lib/sysinfo/processes.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace duvo3 {
namespace {

constexpr std::size_t kMapped = 16u << 20;

// A field of /proc/<pid>/status in kB; -1 when missing.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

// What the kernel allows this process to do to another one: the calls exist and the
// capability they need is in effect.
bool KernelAllowsPageOut() {
  const int self = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
  if (self < 0) return false;
  close(self);
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> 23) & 1;  // CAP_SYS_NICE
  }
  return false;
}

// A child that maps a file privately and writable, reads every page of it, says so and waits
// until its pipe closes.
class MappingChild {
 public:
  MappingChild() {
    char path[] = "/tmp/duvo3-pageout-XXXXXX";
    const int fd = mkstemp(path);
    unlink(path);
    std::string page(4096, 'x');
    for (std::size_t done = 0; done < kMapped; done += page.size()) {
      if (write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size())) std::abort();
    }
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      auto* bytes = static_cast<volatile char*>(mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
      long sum = 0;
      for (std::size_t at = 0; at < kMapped; at += 4096) sum += bytes[at];
      const char ok = sum > 0 ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char ignored;
      while (read(hold[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(fd);
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char ok = 0;
    ready_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~MappingChild() {
    close(hold_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  pid_t pid() const { return pid_; }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool ready_ = false;
};

// Both the direct call and the trim that releaseMemory makes reach the other process.
TEST(PageOutProcess, ReclaimsAnotherProcesssPagesWhereTheKernelAllows) {
  const bool allowed = KernelAllowsPageOut();
  struct Way {
    const char* name;
    bool (*page_out)(std::uint32_t pid);  // its answer, or the kernel's permission when it gives none
  };
  const Way ways[] = {
      {"PageOutProcess", [](std::uint32_t pid) { return PageOutProcess(pid); }},
      {"TrimWorkingSets", [](std::uint32_t pid) {
         TrimWorkingSets(pid, std::string());
         return KernelAllowsPageOut();
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    MappingChild child;
    ASSERT_TRUE(child.ready());
    const long before = StatusKb(child.pid(), "RssFile");
    ASSERT_GE(before, static_cast<long>(kMapped / 1024));

    EXPECT_EQ(way.page_out(static_cast<std::uint32_t>(child.pid())), allowed);
    const long fallen = before - static_cast<long>(kMapped / 2048);
    // The counters the status file shows are summed lazily; the pages left with the call.
    long after = StatusKb(child.pid(), "RssFile");
    for (int i = 0; i < 100 && allowed && after > fallen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      after = StatusKb(child.pid(), "RssFile");
    }
    if (allowed) {
      EXPECT_LE(after, fallen) << "RssFile " << before << " kB before";
    } else {
      EXPECT_GT(after, fallen) << "RssFile " << before << " kB before";
    }
  }
}

TEST(PageOutProcess, ProcessesThatCannotBeReachedAreRefused) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const std::uint32_t ids[] = {0u, static_cast<std::uint32_t>(INT_MAX) + 1u, 0xFFFFFFFFu,
                               static_cast<std::uint32_t>(gone)};
  for (std::uint32_t id : ids) EXPECT_FALSE(PageOutProcess(id)) << id;
}

// A made-up /proc whose process 123 has a stat that cannot be read: a folder, whose read
// fails (EISDIR) after its open succeeded, as the read of a process that ended meanwhile
// fails (ESRCH). Process 124 beside it is sound; 125 has no stat at all.
class UnreadableProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duvo3-proc-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    for (const char* pid : {"123", "124", "125"}) {
      ASSERT_EQ(mkdir((root_ + "/" + pid).c_str(), 0700), 0);
      ASSERT_EQ(symlink("/opt/app/duvo3", (root_ + "/" + pid + "/exe").c_str()), 0);
    }
    ASSERT_EQ(mkdir((root_ + "/123/stat").c_str(), 0700), 0);
    std::ofstream(root_ + "/124/stat") << "124 (duvo3) S 50 124 1 0 -1\n";
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string root_;
};

TEST_F(UnreadableProcessTest, ReadsAsNoSuchProcess) {
  struct Case {
    const char* pid;
    bool readable;
  };
  for (const Case& c : {Case{"123", false}, Case{"124", true}, Case{"125", false}}) {
    const std::string stat = root_ + "/" + c.pid + "/stat";
    SCOPED_TRACE(stat);
    std::optional<ProcessStat> read;
    EXPECT_NO_THROW(read = ReadProcessStat(stat));
    EXPECT_EQ(read.has_value(), c.readable);
    long parent = 0;
    EXPECT_NO_THROW(parent = ParentIdFromStat(stat));
    EXPECT_EQ(parent, c.readable ? 50 : -1);
    bool ended = false;
    EXPECT_NO_THROW(ended = ProcessHasEnded(stat));
    EXPECT_EQ(ended, !c.readable);
  }
}

TEST_F(UnreadableProcessTest, FindingByNamePassesItOver) {
  std::vector<ProcessIds> found;
  EXPECT_NO_THROW(found = FindProcessesByName("duvo3", root_));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].pid, 124u);
  EXPECT_EQ(found[0].ppid, 50u);
}

// A made-up /proc of processes whose exe link cannot be read, as another user's: only their
// stat and cmdline tell their names.
class OtherUsersProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duvo3-proc-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    struct Process {
      const char* pid;
      const char* exe;  // nullptr: a link that cannot be read
      std::string stat;
      std::string cmdline;
    };
    const Process processes[] = {
        {"201", nullptr, "201 (Xvfb) S 1 201 0", std::string("/usr/bin/Xvfb\0:99\0", 18)},
        // The command name is the long executable name cut to 15 bytes.
        {"202", nullptr, "202 (a-very-long-hel) S 7 202 0", std::string("/opt/a-very-long-helper-name\0-v\0", 32)},
        {"203", nullptr, "203 (a-very-long-hel) S 7 203 0", "./a-very-long-helper-other"},
        // A kernel thread and an ended process: no command line.
        {"204", nullptr, "204 (Xvfb) S 2 0 0", ""},
        {"205", nullptr, "205 (Xvfb) Z 1 205 0", ""},
        // A readable link decides, whatever the process calls itself.
        {"206", "/usr/bin/other", "206 (Xvfb) S 1 206 0", "Xvfb"},
        {"207", nullptr, "207 (odd) (name) S 1 207 0", "/bin/odd) (name"},
    };
    for (const Process& p : processes) {
      const std::string dir = root_ + "/" + p.pid;
      ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
      if (p.exe != nullptr) ASSERT_EQ(symlink(p.exe, (dir + "/exe").c_str()), 0);
      std::ofstream(dir + "/stat") << p.stat << "\n";
      std::ofstream(dir + "/cmdline") << p.cmdline;
    }
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string root_;
};

TEST_F(OtherUsersProcessTest, FindingByNameReadsTheirCommandNameAndFirstArgument) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> pids;
  };
  const Case cases[] = {
      {"Xvfb", {201}},
      {"a-very-long-helper-name", {202}},
      // The cut name alone, or a longer name the first argument does not confirm.
      {"a-very-long-hel", {}},
      {"a-very-long-helper-named", {}},
      {"a-very-long-helper-other", {203}},
      {"other", {206}},
      {"odd) (name", {207}},
      {"Xvf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> pids;
    for (const ProcessIds& found : FindProcessesByName(c.name, root_)) pids.push_back(found.pid);
    EXPECT_EQ(pids, c.pids);
  }
  const std::vector<ProcessIds> xvfb = FindProcessesByName("Xvfb", root_);
  ASSERT_EQ(xvfb.size(), 1u);
  EXPECT_EQ(xvfb[0].ppid, 1u);
}

TEST(WritablePrivateRanges, TakesOnlyWritablePrivateMappings) {
  char path[] = "/tmp/duvo3-maps-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  {
    std::ofstream maps(path);
    maps << "55d0a000-55d0b000 r--p 00000000 08:01 131 /usr/bin/prog\n"
            "55d0b000-55d0c000 rw-p 00001000 08:01 131 /usr/bin/prog\n"
            "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 \n"
            "7f1000000000-7f1000001000 rw-s 00000000 00:05 9 /dev/shm/x\n"
            "7f2000000000-7f2000001000 r-xp 00000000 08:01 7 /usr/lib/libc.so.6\n"
            "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0 [stack]\n"
            "garbage rw-p\n"
            "7ffe00001000-7ffe00000000 rw-p 00000000 00:00 0\n";
  }
  using Ranges = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
  EXPECT_EQ(WritablePrivateRanges(path), (Ranges{{0x55d0b000, 0x55d0c000},
                                                 {0x7f0000000000, 0x7f0000021000},
                                                 {0x7ffd00000000, 0x7ffd00021000}}));
  unlink(path);
  EXPECT_TRUE(WritablePrivateRanges(path).empty());
}

}  // namespace
}  // namespace duvo3
