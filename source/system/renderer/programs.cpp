#include "system/renderer/programs.h"

#include <gio/gio.h>
#include <unistd.h>

#include <vector>

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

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

// Starts an executable detached: GLib reaps it through an intermediate child, and its own
// session keeps it out of this process's signals and shutdown.
int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  const gboolean started = g_spawn_async(
      folder.empty() ? nullptr : folder.c_str(), argv.data(), nullptr, G_SPAWN_DEFAULT,
      [](gpointer) { setsid(); }, nullptr, nullptr, &error);
  const int result = started ? kShellStarted : SpawnErrorCode(error);
  if (error != nullptr) g_error_free(error);
  return result;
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

int OpenTarget(const std::string& file, const std::vector<std::string>& arguments, const std::string& folder) {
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
  return SpawnDetached(path, arguments, folder);
}

}  // namespace

int ShellExecuteFile(std::string verb, std::string file, const std::string& parameters, std::string folder,
                     int /*show*/, int waitMs) {
  if (Trim(verb).empty() || Trim(file).empty()) return -1;
  if (folder.empty()) folder = FolderOf(file);
  std::vector<std::string> arguments;
  const int result = SplitCommandLine(parameters, arguments) ? OpenTarget(file, arguments, folder) : kShellBadFormat;
  if (waitMs > 0) g_usleep(static_cast<gulong>(waitMs) * 1000);
  return result;
}

int RunProgram(std::string command, int /*show*/, bool pause) {
  if (Trim(command).empty()) return -1;
  std::vector<std::string> words;
  int result = kShellBadFormat;
  if (SplitCommandLine(command, words) && !words.empty()) {
    const std::string file = words.front();
    words.erase(words.begin());
    result = OpenTarget(file, words, FolderOf(file));
  }
  if (pause) g_usleep(kPauseMs * 1000);
  return result;
}

}  // namespace duvo3
