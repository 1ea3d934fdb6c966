#include "host/browser/shutdown.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/common/shared_state.h"
#include "host/startup/message_box.h"
#include "host/startup/startup.h"
#include "platform/shm/object_names.h"
#include "lib/base/callback_guard.h"
#include "lib/base/file_work.h"
#include "lib/base/logs.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/sysinfo/processes.h"

namespace duvo3 {

namespace {

inline constexpr const char* kEngineHelperPrefix = "WebKit";
inline constexpr auto kChildExitGrace = std::chrono::milliseconds(2000);
inline constexpr auto kChildExitPoll = std::chrono::milliseconds(10);
// How long the end waits for files still being flushed and named (a print that finished).
inline constexpr auto kFileWorkGrace = std::chrono::milliseconds(10000);
inline constexpr const char* kBrowserRefusedRecord = "[Shared State Error]: ";

ShutdownObjectRelease& ObjectRelease() {
  return BrowserProcess().object_release;
}

void EndChildren(const std::vector<pid_t>& children) {
  for (pid_t child : children) {
    if (child > 0) kill(child, SIGKILL);
  }
  // The children are ours to reap; the engine's own child watch may get there first.
  const auto deadline = std::chrono::steady_clock::now() + kChildExitGrace;
  for (pid_t child : children) {
    while (child > 0 && std::chrono::steady_clock::now() < deadline) {
      const pid_t reaped = waitpid(child, nullptr, WNOHANG);
      if (reaped == child || (reaped < 0 && kill(child, 0) != 0)) break;
      if (reaped < 0) {
        // Reaped by someone else but not yet gone from the table.
        std::this_thread::sleep_for(kChildExitPoll);
        continue;
      }
      std::this_thread::sleep_for(kChildExitPoll);
    }
  }
}

// Read by the signal handler too.
volatile sig_atomic_t& ShutdownUnderWay() {
  static volatile sig_atomic_t underWay = 0;
  return underWay;
}

// The signals that end the application as its close does: Ctrl+C in a terminal, a polite
// kill, the terminal going away. One that whoever started the program chose to ignore (nohup,
// a background job of a script) stays ignored.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t& EndSignal() {
  static volatile sig_atomic_t signal = 0;
  return signal;
}

// The signal handler only notes the signal and wakes the main loop through this pipe; the
// shutdown runs there.
int* WakePipe() {
  static int ends[2] = {-1, -1};
  return ends;
}

// A Ctrl+C or a kill once the end is under way ends the host at once, as the signal's default
// does: an end that hangs can still be stopped from the terminal. A second hang-up (the
// terminal and the shell may both send one) leaves the orderly end alone.
void EndAtOnce(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked while this handler runs: it ends the process as soon as the handler returns.
  raise(signal);
}

void OnEndSignal(int signal) {
  const int saved = errno;
  if ((signal == SIGINT || signal == SIGTERM) && (EndSignal() != 0 || ShutdownUnderWay() != 0)) {
    EndAtOnce(signal);
    errno = saved;
    return;
  }
  EndSignal() = signal;
  const char byte = 1;
  if (write(WakePipe()[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

gboolean OnEndSignalWake(gint fd, GIOCondition, gpointer) {
  char drained[64];
  while (read(fd, drained, sizeof drained) > 0) {
  }
  GuardCallback("ShutdownApplication", [] {
    WriteHostLog("[Shutdown]: signal " + std::to_string(static_cast<int>(EndSignal())) +
                 ", the application ends");
  });
  ShutdownApplication(0);
  return G_SOURCE_CONTINUE;
}

// The entries of a folder besides "." and ".."; 0 when it cannot be read.
std::size_t CountEntries(const std::string& folder) {
  std::size_t count = 0;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(listing);
  }
  return count;
}

void HideAndDestroyWindows() {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WIDGET(item->data);
    if (window != BrowserProcess().main_window) gtk_widget_hide(window);
  }
  // The list holds no references: take them before anything is destroyed.
  g_list_foreach(
      toplevels, [](gpointer window, gpointer) { g_object_ref(window); }, nullptr);
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WIDGET(item->data);
    if (window != BrowserProcess().main_window && gtk_widget_get_parent(window) == nullptr) {
      gtk_widget_destroy(window);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
}

}  // namespace

void SetShutdownObjectRelease(ShutdownObjectRelease release) { ObjectRelease() = std::move(release); }

std::vector<pid_t> EngineChildProcesses(const std::string& procRoot, pid_t parent,
                                        const std::string& programName) {
  std::vector<pid_t> children;
  ForEachProcess(procRoot, [&](long pid, const std::string& base) {
    if (ParentIdFromStat(base + "/stat") != parent) return;
    const std::string name = ExecutableBaseName(base + "/exe");
    if (name.empty()) return;
    if ((!programName.empty() && name == programName) || name.rfind(kEngineHelperPrefix, 0) == 0) {
      if (pid > 0 && pid != parent) children.push_back(static_cast<pid_t>(pid));
    }
  });
  return children;
}

std::vector<pid_t> EndingChildProcesses(const std::string& procRoot, pid_t parent) {
  std::vector<pid_t> ending;
  ForEachProcess(procRoot, [&](long pid, const std::string& base) {
    const std::optional<ProcessStat> stat = ReadProcessStat(base + "/stat");
    if (!stat || stat->parent != parent || pid <= 0) return;
    if (!ExecutableBaseName(base + "/exe").empty()) return;
    // Its first thread may be a zombie while the others still close the process's files.
    if (!stat->ended() || CountEntries(base + "/task") > 1) ending.push_back(static_cast<pid_t>(pid));
  });
  return ending;
}

bool ShutdownApplication(int exitCode) {
  // Destroying a window may report its closing, whose default is this very shutdown.
  if (ShutdownUnderWay() != 0) return true;
  ShutdownUnderWay() = 1;
  // Each step stands alone: whatever one of them throws is logged and the next still runs,
  // so the process always reaches its end (a shutdown left half done would also turn every
  // later close away as already under way).
  // Objects first: a tray's menu lives in a toplevel of its own, which the windows' end would
  // destroy under the tray that still holds it.
  GuardCallback("ShutdownApplication", [] {
    if (ObjectRelease()) ObjectRelease()();
  });
  GuardCallback("ShutdownApplication", [] {
    if (gtk_main_level() > 0 || gdk_display_get_default() != nullptr) HideAndDestroyWindows();
  });
  GuardCallback("ShutdownApplication", [] {
    EndChildren(EngineChildProcesses("/proc", getpid(), ProcessSettings().program_file_name));
    // Children that were ending already (Ctrl+C reaches them with this process) are let end:
    // until then they hold the application's shared state, which the last one to leave unlinks.
    const auto deadline = std::chrono::steady_clock::now() + kChildExitGrace;
    while (!EndingChildProcesses("/proc", getpid()).empty() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kChildExitPoll);
    }
  });
  // A print that finished before the end still takes its name.
  GuardCallback("ShutdownApplication", [] { AwaitFileWork(kFileWorkGrace); });
  std::fflush(nullptr);
  // Leaving the shared state last: with the engine's processes gone this process may be the
  // application's last, and then the objects in /dev/shm are unlinked.
  GuardCallback("ShutdownApplication", [] { CloseAppRegistry(); });
  GuardCallback("ShutdownApplication", [] { CloseReplyStore(); });
  // Straight out: the engine's own teardown would wait for processes that no longer exist.
  _exit(exitCode);
}

void EndForRefusedSharedState() {
  ReportStartupFailure(SharedStateRefusalText(TakeObjectRefusal()));
  ShutdownApplication(kStartupFailedExitCode);
}

bool OpenSharedStateForNewBrowser(int browserId, const std::string& what) {
  if (OpenSharedState(browserId)) return true;
  const int error = errno;
  // Another user's object would leave every page's calls unanswered; only a refusal names one.
  if (std::string refusal = TakeObjectRefusal(); !refusal.empty()) {
    ReportStartupFailure(SharedStateRefusalText(refusal));
    ShutdownApplication(kStartupFailedExitCode);
    return false;
  }
  WriteHostLog(std::string(kBrowserRefusedRecord) + what + " is refused: " +
               SharedStateRefusalText("") + " (" + std::strerror(error) + ")");
  return false;
}

bool ApplicationEnding() { return ShutdownUnderWay() != 0 || EndSignal() != 0; }

void EndOnTerminationSignals() {
  if (WakePipe()[0] >= 0) return;
  if (pipe2(WakePipe(), O_NONBLOCK | O_CLOEXEC) != 0) {
    WakePipe()[0] = WakePipe()[1] = -1;
    return;
  }
  g_unix_fd_add(WakePipe()[0], G_IO_IN, OnEndSignalWake, nullptr);
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kEndSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace duvo3
