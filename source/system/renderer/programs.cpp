#include "system/renderer/programs.h"

#include <gio/gio.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/sysinfo/processes.h"
#include "platform/xwindows/other_windows.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {

namespace {

inline constexpr int kPauseMs = 100;

// The words of a command line as a shell would split them, without running one; false when
// its quotes do not close. An empty or blank line has no words.
bool SplitCommandLine(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  if (line.find_first_not_of(" \t\n") == std::string::npos) return true;
  gchar** parsed = nullptr;
  if (!g_shell_parse_argv(line.c_str(), nullptr, &parsed, nullptr)) return false;
  for (gchar** word = parsed; *word != nullptr; ++word) words.emplace_back(*word);
  g_strfreev(parsed);
  return true;
}

// The folder part of a file text when its last '/' stands after the first character.
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash != std::string::npos && slash > 0 ? file.substr(0, slash) : std::string();
}

bool IsUrl(const std::string& file) {
  // One letter before ':' is a drive letter, not a scheme.
  return TakeGChar(g_uri_parse_scheme(file.c_str())).size() > 1;
}

int OpenWithDefaultHandler(const std::string& uri) {
  return g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr) ? kShellStarted : kShellNoAssociation;
}

int SpawnErrorCode(const GError* error) {
  if (error == nullptr || error->domain != G_SPAWN_ERROR) return kShellOutOfResources;
  switch (error->code) {
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
      return kShellAccessDenied;
    case G_SPAWN_ERROR_NOENT:
      return kShellFileNotFound;
    case G_SPAWN_ERROR_CHDIR:
      return kShellPathNotFound;
    case G_SPAWN_ERROR_NOEXEC:
    case G_SPAWN_ERROR_INVAL:
      return kShellBadFormat;
    default:
      return kShellOutOfResources;
  }
}

inline constexpr guint kWindowLookMs = 100;
inline constexpr auto kWindowWatchLimit = std::chrono::seconds(5);

// The show commands that change how a new program's window appears: hide, the minimised
// ones and maximise. The others show it, which it does by itself.
bool ShowNeedsWindow(int show) {
  switch (show) {
    case 0: case 2: case 3: case 6: case 7: case 11: return true;
    default: return false;
  }
}

// Whether `pid` is `started` or one of its descendants (a launcher script may start the
// program that makes the window).
bool IsStartedProcess(long pid, long started) {
  for (int depth = 0; depth < 16 && pid > 1; ++depth) {
    if (pid == started) return true;
    std::optional<ProcessStat> stat = ReadProcessStat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    pid = stat->parent;
  }
  return false;
}

// Watches, on the main loop and for a few seconds, for the first mapped top-level window of a
// started program (_NET_WM_PID) and gives it the show command.
struct WindowWatch {
  long pid;
  int show;
  std::chrono::steady_clock::time_point limit;
};

gboolean LookForStartedWindow(gpointer data) {
  auto* watch = static_cast<WindowWatch*>(data);
  Display* display = ProcessDisplay();
  if (display == nullptr || std::chrono::steady_clock::now() > watch->limit) return G_SOURCE_REMOVE;
  for (XWindow window : TopLevelWindows(display)) {
    std::optional<std::vector<unsigned long>> pid = WindowLongs(display, window, "_NET_WM_PID");
    if (!pid || pid->empty() || !IsOtherWindowVisible(display, window)) continue;
    if (!IsStartedProcess(static_cast<long>(pid->front()), watch->pid)) continue;
    ShowOtherWindow(display, window, watch->show);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void WatchForFirstWindow(GPid pid, int show) {
  if (!ShowNeedsWindow(show) || pid <= 0) return;
  auto* watch = new WindowWatch{static_cast<long>(pid), show, std::chrono::steady_clock::now() + kWindowWatchLimit};
  g_timeout_add_full(G_PRIORITY_DEFAULT, kWindowLookMs, &LookForStartedWindow, watch,
                     [](gpointer data) { delete static_cast<WindowWatch*>(data); });
}

// Starts an executable detached: GLib reaps it through an intermediate child, and its own
// session keeps it out of this process's signals and shutdown. `pid` gets the program's id.
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  GPid* pid) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GErrorHolder error;
  const gboolean started = g_spawn_async(
      folder.empty() ? nullptr : folder.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT,
      [](gpointer) { setsid(); }, nullptr, pid, error.out());
  return started ? kShellStarted : SpawnErrorCode(error.get());
}

// The absolute path of `file`: from this process's folder when it holds a '/' (the program's
// own folder may differ), else in `folder` when there, else on PATH.
std::string ResolveFile(const std::string& file, const std::string& folder) {
  if (file.find('/') == std::string::npos) {
    const std::string inFolder = folder + "/" + file;
    if (!folder.empty() && g_file_test(inFolder.c_str(), G_FILE_TEST_EXISTS)) {
      return TakeGChar(g_canonicalize_filename(inFolder.c_str(), nullptr));
    }
    if (std::string onPath = TakeGChar(g_find_program_in_path(file.c_str())); !onPath.empty()) return onPath;
  }
  return TakeGChar(g_canonicalize_filename(file.c_str(), nullptr));
}

// A program started here whose first window shows per `show`; documents, folders and URLs open
// in a handler that may already run, so their windows are left as the handler shows them.
int OpenTarget(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder,
               int show) {
  // A text holding NUL names no file: the system would take the one its text before the NUL
  // names.
  if (HoldsNul(file)) return kShellFileNotFound;
  if (HoldsNul(folder)) return kShellPathNotFound;
  if (IsUrl(file)) return OpenWithDefaultHandler(file);
  if (!folder.empty() && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return kShellPathNotFound;
  const std::string path = ResolveFile(file, folder);
  if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return kShellFileNotFound;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) || !g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
    GRef<GFile> target(g_file_new_for_path(path.c_str()));
    return OpenWithDefaultHandler(TakeGChar(g_file_get_uri(target.get())));
  }
  GPid pid = 0;
  const int result = SpawnDetached(path, arguments, folder, &pid);
  if (result == kShellStarted) WatchForFirstWindow(pid, show);
  return result;
}

}  // namespace

int ShellExecuteFile(std::string verb, std::string file, const std::string& parameters, std::string folder,
                     int show, int waitMs) {
  if (Trim(verb).empty() || Trim(file).empty()) return -1;
  if (folder.empty()) folder = FolderOf(file);
  std::vector<std::string> arguments;
  const int result = SplitCommandLine(parameters, arguments) ? OpenTarget(file, arguments, folder, show) : kShellBadFormat;
  if (waitMs > 0) g_usleep(static_cast<gulong>(waitMs) * 1000);
  return result;
}

int RunProgram(std::string command, int show, bool pause) {
  if (Trim(command).empty()) return -1;
  std::vector<std::string> words;
  int result = kShellBadFormat;
  if (SplitCommandLine(command, words) && !words.empty()) {
    const std::string file = words.front();
    words.erase(words.begin());
    result = OpenTarget(file, words, FolderOf(file), show);
  }
  if (pause) g_usleep(kPauseMs * 1000);
  return result;
}

}  // namespace duvo3
