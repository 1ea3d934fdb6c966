// Programs and processes through the system object, as a page's script uses them: a fixture
// script records the arguments and working folder it was started with; a copy of `sleep` under
// a long name is started, found and ended.
#include <json/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/shared_state.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"
#include "lib/script/script_test_context.h"
#include "lib/sysinfo/processes.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

namespace fs = std::filesystem;

inline constexpr auto kStartDeadline = std::chrono::seconds(10);

// Prints its working folder, then each argument in brackets, one a line, to "<itself>.record".
inline constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$0.tmp\" && mv \"$0.tmp\" \"$0.record\"\n";

std::string Js(const std::string& text) { return Json::valueToQuotedString(text.c_str()); }

class ProgramsTest : public ScriptTest {
 protected:
  void SetUp() override { jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get()); }
  void TearDown() override {
    // Only a process that this test started.
    if (sleeper_ > 0) kill(sleeper_, SIGKILL);
  }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  std::string MakeRecorder(const std::string& relative) {
    folder_.Write(relative, kRecorder);
    const std::string path = folder_ / relative;
    chmod(path.c_str(), 0755);
    return path;
  }

  // What the recorder at `script` wrote once it has run; "" when it did not run in time.
  static std::string Record(const std::string& script) {
    const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
    while (!fs::exists(script + ".record") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream file(script + ".record");
    std::stringstream text;
    text << file.rdbuf();
    fs::remove(script + ".record");
    return text.str();
  }

  TempFolder folder_;
  pid_t sleeper_ = 0;
  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

TEST_F(ProgramsTest, ProgramsGetTheirArgumentsWithoutAShellAndRunInTheirFolder) {
  const std::string script = MakeRecorder("tools/record.sh");
  const std::string spaced = MakeRecorder("My Tools/record.sh");
  const std::string tools = folder_ / "tools", other = folder_ / "other";
  fs::create_directories(other);
  const std::string marker = folder_ / "injected";
  struct Case {
    std::string call;
    std::string record;
  } cases[] = {
      // Quotes group words; shell syntax stays text.
      {"duvo.shellExecute('open', " + Js(script) + ", " +
           Js("plain \"two words\" 'single quoted' \"; touch " + marker + "\" ; touch " + marker +
              " $(touch " + marker + ") `id` $HOME | &&") + ")",
       tools + "\n[plain]\n[two words]\n[single quoted]\n[; touch " + marker + "]\n[;]\n[touch]\n[" + marker +
           "]\n[$(touch]\n[" + marker + ")]\n[`id`]\n[$HOME]\n[|]\n[&&]\n"},
      // A folder given runs the program there; show and wait may follow.
      {"duvo.shellExecute('open', " + Js(script) + ", '', " + Js(other) + ")", other + "\n"},
      {"duvo.shellExecute('open', " + Js(script) + ", '-a', " + Js(other) + ", 1, 0)", other + "\n[-a]\n"},
      {"duvo.shellExecute(' open ', ' " + script + " ', ' -b ', 0)", tools + "\n[-b]\n"},
      // A program started by name from its own folder.
      {"duvo.shellExecute('open', 'record.sh', 'x', " + Js(tools) + ")", tools + "\n[x]\n"},
      // A command line: the first word is the program, run in its own folder.
      {"duvo.winExec(" + Js(script + " -x 1") + ", 1)", tools + "\n[-x]\n[1]\n"},
      {"duvo.winExec(" + Js("\"" + spaced + "\" -x 'a b'") + ", 0, false)", folder_ / "My Tools\n[-x]\n[a b]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const std::string target = c.call.find("My Tools") != std::string::npos ? spaced : script;
    EXPECT_EQ(Text(c.call + " > 32"), "true");
    EXPECT_EQ(Record(target), c.record);
  }
  EXPECT_FALSE(fs::exists(marker));
}

// The desktop's default handler of this test is the recorder alone: the desktop files and
// defaults are read from the test's own folders, before anything in this process asked for them.
TEST_F(ProgramsTest, DocumentsFoldersAndUrlsOpenWithTheDefaultHandler) {
  const std::string viewer = MakeRecorder("viewer.sh");
  const char* kinds[] = {"application/octet-stream", "text/plain", "inode/directory", "x-scheme-handler/duvo3test"};
  std::string types, defaults = "[Default Applications]\n";
  for (const char* kind : kinds) {
    types += std::string(kind) + ";";
    defaults += std::string(kind) + "=duvo3-test-viewer.desktop\n";
  }
  folder_.Write("data/applications/duvo3-test-viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + viewer + " %u\nMimeType=" + types + "\n");
  folder_.Write("config/mimeapps.list", defaults);
  ScopedEnvironment environment;
  environment.Set("XDG_DATA_HOME", folder_ / "data");
  environment.Set("XDG_DATA_DIRS", folder_ / "no-data");
  environment.Set("XDG_CONFIG_HOME", folder_ / "config");
  environment.Set("XDG_CONFIG_DIRS", folder_ / "no-config");
  folder_.Write("docs/note.txt", "words");
  fs::create_directories(folder_ / "docs/sub");
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string call;
    std::string record;
  } cases[] = {
      {"duvo.shellExecute('open', " + Js(folder_ / "docs/note.txt") + ", '-ignored')",
       cwd + "\n[" + folder_ / "docs/note.txt]\n"},
      {"duvo.winExec(" + Js(folder_ / "docs/note.txt") + ", 1)", cwd + "\n[" + folder_ / "docs/note.txt]\n"},
      {"duvo.shellExecute('open', " + Js(folder_ / "docs/sub") + ", '')", cwd + "\n[" + folder_ / "docs/sub]\n"},
      {"duvo.shellExecute('open', 'duvo3test:hello', '')", cwd + "\n[duvo3test:hello]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Text(c.call + " > 32"), "true");
    EXPECT_EQ(Record(viewer), c.record);
  }
}

TEST_F(ProgramsTest, FailuresGiveTheShellsResultCodesAndStartNothing) {
  const std::string script = MakeRecorder("record.sh");
  struct Case {
    std::string call;
    const char* result;
  } cases[] = {
      {"duvo.shellExecute('open', '   ', '')", "-1"},
      {"duvo.shellExecute('  ', " + Js(script) + ", '')", "-1"},
      {"duvo.shellExecute('open', " + Js(folder_ / "missing") + ", '')", "2"},
      {"duvo.shellExecute('open', 'duvo3-no-such-program', '')", "2"},
      {"duvo.shellExecute('open', " + Js(script) + ", '', " + Js(folder_ / "no-folder") + ")", "3"},
      {"duvo.shellExecute('open', " + Js(script) + ", '\"unclosed')", "11"},
      {"duvo.winExec('   ', 1)", "-1"},
      {"duvo.winExec(" + Js(folder_ / "missing -x") + ", 1)", "2"},
      {"duvo.winExec(" + Js(script + " 'unclosed") + ", 1)", "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Text(c.call), c.result);
  }
  EXPECT_FALSE(fs::exists(script + ".record"));
}

TEST_F(ProgramsTest, WaitAndPauseHoldTheCallerAfterTheStart) {
  const std::string script = MakeRecorder("record.sh");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Text("duvo.winExec(" + Js(script) + ", 1, true)"), "42");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  const auto second = std::chrono::steady_clock::now();
  EXPECT_EQ(Text("duvo.shellExecute('open', " + Js(script) + ", '', 1, 250)"), "42");
  EXPECT_GE(std::chrono::steady_clock::now() - second, std::chrono::milliseconds(250));
}

TEST_F(ProgramsTest, AProcessIsFoundByItsFullNameAndEndedByItsId) {
  const std::string name = "duvo3-long-sleeper-name";  // longer than the kernel's 15-character name
  fs::copy_file("/bin/sleep", folder_ / name);
  chmod((folder_ / name).c_str(), 0755);
  ASSERT_EQ(Text("duvo.winExec(" + Js(folder_ / name + " 30") + ", 0)"), "42");
  const std::string find = "duvo.getPIDFromPName(" + Js(name) + ")";
  const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
  while (Text(find + ".length") != "1" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Text(find + ".length"), "1");
  sleeper_ = static_cast<pid_t>(std::stol(Text(find + "[0].pid")));
  // Started detached: this process is not its parent and does not have to reap it.
  EXPECT_NE(Text(find + "[0].ppid"), std::to_string(getpid()));
  // Neither the kernel's short name nor another case finds it.
  EXPECT_EQ(Text("duvo.getPIDFromPName('duvo3-long-sle').length"), "0");
  EXPECT_EQ(Text("duvo.getPIDFromPName('DUVO3-LONG-SLEEPER-NAME').length"), "0");
  // Without a name, the program's own name is looked for.
  settings_.program_file_name = name;
  EXPECT_EQ(Text("duvo.getPIDFromPName()[0].pid"), std::to_string(sleeper_));

  // Ids that as a pid_t would mean a process group or every process are refused.
  for (const char* refused : {"0", "4294967295", "2147483648", "2147483647"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(Text("duvo.killProcess(" + std::string(refused) + ")"), "false");
  }
  EXPECT_EQ(Text(find + ".length"), "1");

  EXPECT_EQ(Text("duvo.killProcess(" + std::to_string(sleeper_) + ")"), "true");
  const auto gone = std::chrono::steady_clock::now() + kStartDeadline;
  while (Text(find + ".length") != "0" && std::chrono::steady_clock::now() < gone) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Text(find + ".length"), "0");
  sleeper_ = 0;
}

// The answer is whether the kill ended a process, not whether the signal was sent: the first
// process ignores it and a zombie has ended already, although kill() accepts both.
TEST_F(ProgramsTest, KillProcessAnswersWhetherItEndedAProcess) {
  const pid_t zombie = fork();
  ASSERT_GE(zombie, 0);
  if (zombie == 0) _exit(0);
  auto isZombie = [stat = "/proc/" + std::to_string(zombie) + "/stat"] {
    const std::optional<ProcessStat> read = ReadProcessStat(stat);
    return read && read->state == 'Z';
  };
  const auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
  while (!isZombie() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(isZombie());
  const pid_t living = fork();
  ASSERT_GE(living, 0);
  if (living == 0) {
    for (;;) pause();
  }

  struct Case {
    pid_t pid;
    const char* answer;
  };
  const Case cases[] = {{1, "false"}, {zombie, "false"}, {living, "true"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    EXPECT_EQ(Text("duvo.killProcess(" + std::to_string(c.pid) + ")"), c.answer);
  }
  // Whatever the answers were, this test's own children end and are reaped.
  kill(living, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(living, &status, 0), living);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(waitpid(zombie, &status, 0), zombie);
  // An id that names no process. Not the reaped zombie's: the kernel may give that id to a
  // process of another test at once, and this kill would end it. No process has an id as large
  // as the kernel's bound.
  std::ifstream bound("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  ASSERT_TRUE(bound >> pid_max);
  const std::string unused = std::to_string(pid_max);
  EXPECT_EQ(Text("duvo.killProcess(" + unused + ")"), "false");
}

TEST_F(ProgramsTest, WithoutANameThisProgramsInstancesAreListedAndMemoryIsTrimmed) {
  settings_.program_file_name = ExecutableBaseName("/proc/self/exe");
  const std::string self = "duvo.getPIDFromPName().filter(function (p) { return p.pid === " +
                           std::to_string(getpid()) + "; })";
  EXPECT_EQ(Text(self + ".length"), "1");
  EXPECT_EQ(Text(self + "[0].ppid"), std::to_string(getppid()));
  EXPECT_EQ(Text("duvo.releaseMemory(4294967295)"), "true");
  EXPECT_EQ(Text("duvo.releaseMemory(" + std::to_string(getpid()) + ")"), "true");
  EXPECT_EQ(Text("duvo.releaseMemory(0)"), "true");
}

// The kernel call that pages another process out takes a privilege an ordinary user lacks: the
// application's own processes (the host, and the web processes it started) are asked through
// the host instead, with the message dapp.releaseMemory sends, and the calls of one turn join
// one release. This test process stands for the host, a child of it for a web process.
TEST_F(ProgramsTest, ReleaseMemoryOfTheApplicationsOwnProcessesAsksTheHost) {
  std::vector<std::string> sent;
  SetPeerTransport(std::make_shared<DirectTransport>(
      [&sent](const PeerDelivery& delivery) { sent.push_back(delivery.message.name); }));
  const std::string savedHost = HostInstanceId();
  HostInstanceId() = std::to_string(getpid());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  std::ifstream bound("/proc/sys/kernel/pid_max");
  long pid_max = 0;
  ASSERT_TRUE(bound >> pid_max);
  const auto endTurn = [] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  };
  endTurn();
  const struct Case {
    std::string call;
    std::size_t sends;
  } cases[] = {
      {"duvo.releaseMemory(4294967295)", 1},
      {"duvo.releaseMemory(" + std::to_string(getpid()) + ")", 1},
      {"duvo.releaseMemory(" + std::to_string(child) + ")", 1},
      // One turn: the second call joins the first one's release.
      {"duvo.releaseMemory(" + std::to_string(child) + ") && duvo.releaseMemory(4294967295)", 1},
      // No process of the application: nothing for the host to do.
      {"duvo.releaseMemory(" + std::to_string(pid_max) + ")", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    sent.clear();
    EXPECT_EQ(Text(c.call), "true");
    EXPECT_EQ(sent, std::vector<std::string>(c.sends, "ReleaseMemory"));
    endTurn();
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  HostInstanceId() = savedHost;
  SetPeerTransport(nullptr);
}

}  // namespace
}  // namespace duvo3::testing
