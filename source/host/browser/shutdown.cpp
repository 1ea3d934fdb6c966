#include "host/browser/shutdown.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/common/shared_state.h"
#include "lib/base/callback_guard.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/sysinfo/processes.h"

namespace duvo3 {

namespace {

inline constexpr const char* kEngineHelperPrefix = "WebKit";
inline constexpr auto kChildExitGrace = std::chrono::milliseconds(2000);
inline constexpr auto kChildExitPoll = std::chrono::milliseconds(10);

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

bool ShutdownApplication(int exitCode) {
  static bool underWay = false;
  // Destroying a window may report its closing, whose default is this very shutdown.
  if (underWay) return true;
  underWay = true;
  // The process ends all the same.
  GuardCallback("ShutdownApplication", [] {
    // Objects first: a tray's menu lives in a toplevel of its own, which the windows' end
    // would destroy under the tray that still holds it.
    if (ObjectRelease()) ObjectRelease()();
    if (gtk_main_level() > 0 || gdk_display_get_default() != nullptr) HideAndDestroyWindows();
  });
  EndChildren(EngineChildProcesses("/proc", getpid(), ProcessSettings().program_file_name));
  std::fflush(nullptr);
  // Leaving the shared state last: with the engine's processes gone this process may be the
  // application's last, and then the objects in /dev/shm are unlinked.
  GuardCallback("ShutdownApplication", [] {
    CloseAppRegistry();
    CloseReplyStore();
  });
  // Straight out: the engine's own teardown would wait for processes that no longer exist.
  _exit(exitCode);
}

}  // namespace duvo3
