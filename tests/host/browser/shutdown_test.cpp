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
#include <thread>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"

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

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] != 'Z';
}

// A process that shuts down ends its engine-named child with itself, exits with 0, and leaves
// another program it started running.
TEST_F(ShutdownTest, EndsTheEngineChildrenAndTheProcessWithExitCodeZero) {
  const fs::path helper = root_ / "WebKitTestProcess";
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
    ShutdownApplication();
    _exit(2);  // not reached
  }
  close(pids[1]);
  pid_t children[2] = {0, 0};
  ASSERT_EQ(read(pids[0], children, sizeof children), static_cast<ssize_t>(sizeof children));
  close(pids[0]);
  int status = 0;
  ASSERT_EQ(waitpid(app, &status, 0), app);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(Alive(children[0]));
  EXPECT_TRUE(Alive(children[1]));
  kill(children[1], SIGKILL);
}

}  // namespace
}  // namespace duvo3
