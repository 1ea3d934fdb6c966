// Which processes the application's shutdown ends, and the shutdown of a real process.
#include "host/browser/shutdown.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "lib/sysinfo/processes.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;

class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("duvo3-shutdown-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A process entry of a made-up /proc: its stat line and its executable link.
  void Process(int pid, const std::string& command, int parent, const std::string& exe) {
    const fs::path folder = root_ / std::to_string(pid);
    fs::create_directories(folder);
    std::ofstream(folder / "stat") << pid << " (" << command << ") S " << parent << " 1 1 0 -1\n";
    if (!exe.empty()) fs::create_symlink(exe, folder / "exe");
  }

  fs::path root_;
};

TEST_F(ShutdownTest, ListsOnlyTheEngineProcessesThisProcessStarted) {
  Process(100, "duvo3", 1, "/opt/app/duvo3");                                   // not ours
  Process(101, "WebKitWebProces", 50, "/usr/lib/webkit2gtk-4.1/WebKitWebProcess");
  Process(102, "duvo3", 50, "/opt/app/duvo3");                                  // this program
  Process(103, "sleep", 50, "/usr/bin/sleep");                                  // another program
  Process(104, "WebKitNetworkP", 51, "/usr/lib/webkit2gtk-4.1/WebKitNetworkProcess");
  Process(105, "a) 99 (b", 50, "/usr/lib/webkit2gtk-4.1/WebKitGPUProcess");    // odd name
  Process(106, "duvo3", 50, "/opt/app/duvo3 (deleted)");                        // replaced file
  Process(107, "gone", 50, "");                                                 // unreadable
  Process(108, "duvo3x", 50, "/opt/app/duvo3x");
  fs::create_directories(root_ / "self");

  std::vector<pid_t> found = EngineChildProcesses(root_.string(), 50, "duvo3");
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<pid_t>{101, 102, 105, 106}));
  EXPECT_TRUE(EngineChildProcesses((root_ / "missing").string(), 50, "duvo3").empty());
}

// A process that ends while the shutdown reads it (its stat then fails to read, as a folder
// does) is passed over; the others are still found.
TEST_F(ShutdownTest, PassesOverAProcessWhoseStatCannotBeRead) {
  Process(101, "WebKitWebProces", 50, "/usr/lib/webkit2gtk-4.1/WebKitWebProcess");
  fs::create_directories(root_ / "102" / "stat");
  fs::create_symlink("/usr/lib/webkit2gtk-4.1/WebKitWebProcess", root_ / "102" / "exe");
  Process(103, "duvo3", 50, "/opt/app/duvo3");

  std::vector<pid_t> found;
  EXPECT_NO_THROW(found = EngineChildProcesses(root_.string(), 50, "duvo3"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<pid_t>{101, 103}));
}

// A child that is ending (its executable no longer reads) is waited for until it has ended
// for good: a zombie whose other threads still run holds the process's files and locks yet.
TEST_F(ShutdownTest, ListsTheChildrenThatAreStillEnding) {
  auto child = [&](int pid, char state, int parent, int threads, const std::string& exe) {
    const fs::path folder = root_ / std::to_string(pid);
    fs::create_directories(folder);
    std::ofstream(folder / "stat") << pid << " (WebKitWebProces) " << state << " " << parent << " 1 1 0 -1\n";
    for (int thread = 0; thread < threads; ++thread) fs::create_directories(folder / "task" / std::to_string(pid + thread));
    if (!exe.empty()) fs::create_symlink(exe, folder / "exe");
  };
  child(201, 'S', 50, 3, "");                    // ending: its memory is gone already
  child(202, 'Z', 50, 2, "");                    // a zombie whose other thread still runs
  child(203, 'Z', 50, 1, "");                    // ended
  child(204, 'S', 50, 3, "/usr/lib/webkit2gtk-4.1/WebKitWebProcess");  // running
  child(205, 'S', 51, 1, "");                    // another parent's
  std::vector<pid_t> found = EndingChildProcesses(root_.string(), 50);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<pid_t>{201, 202}));
}

bool Alive(pid_t pid) { return !ProcessHasEnded("/proc/" + std::to_string(pid) + "/stat"); }

// What a shut-down application process left: how it ended, and the engine-named child and
// the other program it had started.
struct ShutdownRun {
  int status = 0;
  pid_t engine = 0;
  pid_t other = 0;
};

// Forks an application process that starts an engine-named child and another program, lets
// both run, calls `prepare` and shuts down with `exitCode`.
void RunShutdown(const fs::path& root, const std::function<void()>& prepare, int exitCode,
                 ShutdownRun& run) {
  const fs::path helper = root / "WebKitTestProcess";
  fs::copy_file("/bin/sleep", helper);
  fs::permissions(helper, fs::perms::owner_all);

  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t app = fork();
  ASSERT_GE(app, 0);
  if (app == 0) {
    close(pids[0]);
    const pid_t engine = fork();
    if (engine == 0) {
      execl(helper.c_str(), "WebKitTestProcess", "30", nullptr);
      _exit(127);
    }
    const pid_t other = fork();
    if (other == 0) {
      execl("/bin/sleep", "sleep", "30", nullptr);
      _exit(127);
    }
    const pid_t both[2] = {engine, other};
    if (write(pids[1], both, sizeof both) != sizeof both) _exit(3);
    // Let both programs be running before the shutdown looks for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ProcessSettings().program_file_name = "duvo3-test-program";
    prepare();
    ShutdownApplication(exitCode);
    _exit(2);  // not reached
  }
  close(pids[1]);
  pid_t children[2] = {0, 0};
  ASSERT_EQ(read(pids[0], children, sizeof children), static_cast<ssize_t>(sizeof children));
  close(pids[0]);
  run.engine = children[0];
  run.other = children[1];
  ASSERT_EQ(waitpid(app, &run.status, 0), app);
}

// A process that shuts down ends its engine-named child with itself, exits with 0, and leaves
// another program it started running.
TEST_F(ShutdownTest, EndsTheEngineChildrenAndTheProcessWithExitCodeZero) {
  ShutdownRun run;
  RunShutdown(root_, [] {}, 0, run);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_FALSE(Alive(run.engine));
  EXPECT_TRUE(Alive(run.other));
  kill(run.other, SIGKILL);
}

// A step that throws (here the release of the window and tray objects) is logged and the
// shutdown goes on: the engine's processes still end, and so does the process, with its code.
TEST_F(ShutdownTest, AStepThatThrowsDoesNotStopTheShutdown) {
  const fs::path log = root_ / "host.log";
  ShutdownRun run;
  RunShutdown(
      root_,
      [&] {
        ProcessSettings().logs.host_log_path = log.string();
        SetShutdownObjectRelease([] { throw std::runtime_error("release failed"); });
      },
      7, run);
  kill(run.other, SIGKILL);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 7);
  EXPECT_FALSE(Alive(run.engine));
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("release failed"), std::string::npos) << text;
}

}  // namespace
}  // namespace duvo3
