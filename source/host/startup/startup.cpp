#include "host/startup/startup.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include "host/common/shared_state.h"
#include "host/startup/app_info.h"
#include "host/startup/autostart_entry.h"
#include "host/startup/command_line.h"
#include "host/startup/config_file.h"
#include "host/startup/copy_data.h"
#include "lib/base/log_rotation.h"
#include "host/startup/manifest.h"
#include "host/startup/message_box.h"
#include "host/startup/package_install.h"
#include "host/startup/startup_texts.h"
#include "host/startup/system_check.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"
#include "platform/shm/instance_lease.h"
#include "platform/shm/object_names.h"

namespace duvo3 {

namespace {

inline constexpr const char* kWhiteListFileName = "dvowhitelist";
// The engine side of the host: the web extension library that the engine loads from
// ProcessSettings().dll_folder + "bin". A library folder without it is not the one we were pointed at.
inline constexpr const char* kEngineLibraryInBin = "bin/libduvo3-webext.so";
// How long a start waits for the window of the instance that holds the single-instance lock
// (it is still starting), and how often it looks.
inline constexpr std::chrono::seconds kInstanceWindowWait{30};
inline constexpr std::chrono::milliseconds kInstanceWindowPoll{50};

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
  std::string folder(buffer);
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsAcceptedDllFolder(const std::string& candidate) {
  return !candidate.empty() && FileExists(candidate) &&
         FileExists(candidate + kEngineLibraryInBin);
}

std::string ChooseDllFolder() {
  std::string configured = ReadDllPathSetting(ProcessSettings().exe_folder + kConfigFileName);
  ReplaceAll(configured, "\\", "/");
  if (IsAcceptedDllFolder(configured)) return configured;
  std::string versioned =
      ProcessSettings().exe_folder + FileVersionText(ProcessSettings().exe_folder + ProcessSettings().program_file_name) + "/";
  if (IsAcceptedDllFolder(versioned)) return versioned;
  return ProcessSettings().exe_folder;
}

// The steps every process runs: the system check, the program's paths and the library folder.
bool RunCommonSteps(const StartupInput& input) {
  // Windows' SetErrorMode has no counterpart: a failing library load or a crash is reported
  // by the process's exit status, never by a box that waits for a user.
  if (IsRefusedSystem(SystemProductName())) {
    ShowStartupMessage(kWindowsVersionRefused);
    return false;
  }
  // The process keeps the classic locale: numbers in logs and file names must never pick up
  // a user's grouping, and a broken LANG must not stop the start-up.
  ProcessSettings().exe_folder = GetExeFolder();
  ProcessSettings().cipher_key = LoadCipherKeySetting(ProcessSettings().exe_folder);
  ProcessSettings().logs.host_log_path = DefaultHostLogPath();
  ProcessSettings().program_file_name = FileNameOf(input.modulePath);
  ProcessSettings().app_folder = CurrentFolder();
  ProcessSettings().dll_folder = ChooseDllFolder();
  if (!FileExists(ProcessSettings().dll_folder + "bin")) {
    ReportStartupFailure(kDllPathLogRecord);
    return false;
  }
  // ProcessSettings().dll_folder + "bin" is where the engine is told to load the web extension from when it
  // starts; nothing is loaded before then.
  return true;
}

void ApplyBrowserSwitches(const CommandOptions& options) {
  BrowserProcess().switches.clear();
  BrowserSwitches built = BuildBrowserSwitches(ProcessSettings().exe_folder + kConfigFileName, options.proxy == 1,
                                               TodayText(), LoadProxyKeySetting());
  BrowserProcess().switches = built.switches;
  if (built.proxyApplied) {
    BrowserProcess().proxy_user_name = built.proxyUserName;
    BrowserProcess().proxy_password = built.proxyPassword;
    if (!built.proxyServer.empty()) BrowserProcess().proxy_server = built.proxyServer;
  }
}

// What the host log says besides the box's text when the manifest's "id" or "index" is
// refused.
std::string SettingsRefusalDetail(const char* refusal, const AppInfo& info) {
  if (refusal == kManifestMalformed) {
    return "\"id\" \"" + info.id + "\" cannot be an application id";
  }
  return "\"index\" \"" + info.url + "\" names no page inside the application folder";
}

// Reads and applies the manifest; false after the box that says why it cannot be used.
bool ApplyManifest(const CommandOptions& options) {
  std::string path =
      options.manifestPath.empty() ? ProcessSettings().app_folder + kManifestFileName : options.manifestPath;
  ManifestText manifestText = ReadManifestText(path, ProcessSettings().cipher_key);
  if (manifestText.refusal != nullptr) {
    ShowStartupMessage(manifestText.refusal, path + ": " + manifestText.problem);
    return false;
  }
  ProcessSettings().dev_mode = manifestText.plain;
  ManifestSettings settings;
  try {
    Json::Value manifest;
    std::string problem;
    if (!ParseManifest(manifestText.text, manifest, problem)) {
      // A plain manifest that lacks the marker was decrypted, which is rarely what its
      // author meant.
      const std::string how = manifestText.plain
                                  ? ""
                                  : std::string("no \"") + kPlainManifestMarker +
                                        "\" in it, read as cipher text: ";
      ShowStartupMessage(kManifestMalformed, path + ": " + how + problem);
      return false;
    }
    ManifestDefaults defaults{ProcessSettings().app_name, NewGuidText()};
    settings = ReadManifestSettings(manifest, defaults);
    if (const char* refusal = ManifestSettingsRefusal(settings.info)) {
      ShowStartupMessage(refusal, path + ": " + SettingsRefusalDetail(refusal, settings.info));
      return false;
    }
  } catch (const std::exception& e) {
    // A value of a type that cannot be read as its key's type: the manifest is malformed.
    ShowStartupMessage(kManifestMalformed, path + ": " + e.what());
    return false;
  }
  ProcessSettings().app_name = settings.info.name;
  ProcessSettings().app_id = settings.info.id;
  BrowserProcess().app_info = settings.info;
  BrowserProcess().app_info.name = ProcessSettings().app_name;
  BrowserProcess().app_info.path = NormalizeUtf8(ProcessSettings().app_folder);
  BrowserProcess().app_info.isDevMode = ProcessSettings().dev_mode;
  BrowserProcess().app_info.logdir = SafeLogDir(settings.info.logdir);
  BrowserProcess().cache_path = EngineCachePath(settings.cachePath, ProcessSettings().app_folder, g_get_user_cache_dir(),
                                settings.info.id);
  BrowserProcess().cache_path_named = !settings.cachePath.empty();
  TrustedOriginTexts() = settings.trustedOrigins;
  return true;
}

void PrepareLogs() {
  const AppInfo& info = BrowserProcess().app_info;
  ProcessSettings().log_folder = ProcessSettings().app_folder + info.logdir;
  ProcessSettings().logs.app_log_path = ProcessSettings().app_folder + info.logdir + "/" + LogFileName(info.name);
  ProcessSettings().logs.app_log_size_limit = info.logsizelimit;
}

void NameSharedObjects() {
  ProcessSettings().share_memory_name = "shareMemory_" + ProcessSettings().app_id;
  ProcessSettings().share_memory_temp_name = "shareMemoryTemp_" + ProcessSettings().app_id;
  ProcessSettings().share_mm_mutex_name = "shareMmMutex_" + ProcessSettings().app_id;
  ProcessSettings().share_mm_mutex_temp_name = "shareMmMutexTemp_" + ProcessSettings().app_id;
  ProcessSettings().semaphore_name = "Semaphore_" + ProcessSettings().app_id;
}

std::unique_ptr<SingleInstanceLock>& SingleInstanceSlot() {
  return BrowserProcess().single_instance_lock;
}

enum class InstanceClaim { kOurs, kHandedOver, kFailed };

// Single instance. An application that allows one instance takes its lock before it looks
// for a running instance's window and keeps it for its life, so of several starts at the
// same moment exactly one goes on. A start that finds the lock taken hands its arguments to
// the holder's window once it can be found, or takes the lock when the holder ends first.
InstanceClaim ClaimSingleInstance() {
  if (!BrowserProcess().app_info.repeatrundisabled) return InstanceClaim::kOurs;
  const auto deadline = std::chrono::steady_clock::now() + kInstanceWindowWait;
  for (;;) {
    bool busy = false;
    SingleInstanceSlot() = SingleInstanceLock::TryAcquire(ProcessSettings().app_id, busy);
    if (SingleInstanceSlot()) break;
    if (!busy) {
      // A lock file that another user made in its place would let a second start run beside
      // the first: say whose it is and end.
      if (std::string refusal = TakeObjectRefusal(); !refusal.empty()) {
        ReportStartupFailure(SharedStateRefusalText(refusal));
        return InstanceClaim::kFailed;
      }
      // Without a lock file to be had, the window look-up alone decides.
      break;
    }
    if (SendCopyDataToWindow(kHostWindowClass, ProcessSettings().app_id, ProcessSettings().launch_params)) {
      return InstanceClaim::kHandedOver;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ReportStartupFailure(kInstanceWindowMissingLogRecord);
      return InstanceClaim::kFailed;
    }
    std::this_thread::sleep_for(kInstanceWindowPoll);
  }
  // An instance that runs without the lock still has its window.
  if (SendCopyDataToWindow(kHostWindowClass, ProcessSettings().app_id, ProcessSettings().launch_params)) {
    return InstanceClaim::kHandedOver;
  }
  return InstanceClaim::kOurs;
}

void LoadWhiteList() {
  if (ProcessSettings().dev_mode) return;
  std::string text =
      BlowfishDecryptFileToString(ProcessSettings().cipher_key, ProcessSettings().app_folder + kWhiteListFileName, false);
  if (text.empty()) return;
  for (const std::string& mask : SplitByAnyChar(NormalizeUtf8(text), "\r\n")) {
    ProcessSettings().white_list.push_back(mask);
  }
}

}  // namespace

std::string ModulePath() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

StartupOutcome RunStartup(const StartupInput& input) {
  if (!RunCommonSteps(input)) return StartupOutcome::kFailed;
  if (IsEngineSubProcess(input.arguments)) return StartupOutcome::kGoOn;

  std::vector<std::string> pieces;
  pieces.push_back(input.modulePath);
  pieces.insert(pieces.end(), input.arguments.begin(), input.arguments.end());
  CommandOptions options = ReadCommandOptions(pieces);
  if (options.appGiven) {
    // A relative folder is taken from where the program was started: once the process has
    // moved into the folder, the same relative text would point somewhere else.
    ProcessSettings().app_folder = (options.appFolder.empty() || IsAbsolutePath(options.appFolder))
                      ? options.appFolder
                      : CurrentFolder() + options.appFolder;
    if (!ProcessSettings().app_folder.empty() && chdir(ProcessSettings().app_folder.c_str()) != 0) {
      // A folder that cannot be entered shows up below as a missing manifest.
    }
  }
  ProcessSettings().launch_params = MakeLaunchParams(pieces);
  ProcessSettings().dev_mode = true;
  // Instances of one application share its store; the call semaphores and answer keys of
  // their browsers (whose ids each instance counts from the same start) carry this too.
  HostInstanceId() = std::to_string(getpid());

  if (!options.dvoPackage.empty()) {
    return InstallPackageForStartup(options.dvoPackage, options.installFolder.empty()
                                                            ? ProcessSettings().app_folder
                                                            : options.installFolder)
               ? StartupOutcome::kDone
               : StartupOutcome::kFailed;
  }
  if (options.autorunGiven) {
    WriteAutostartEntry(options.autorunName, ProcessSettings().exe_folder + ProcessSettings().program_file_name, ProcessSettings().app_folder);
  }
  ApplyBrowserSwitches(options);
  if (!ApplyManifest(options)) return StartupOutcome::kFailed;

  switch (ClaimSingleInstance()) {
    case InstanceClaim::kHandedOver:
      return StartupOutcome::kDone;
    case InstanceClaim::kFailed:
      return StartupOutcome::kFailed;
    case InstanceClaim::kOurs:
      break;
  }
  // Had before any page can wait on it: an object that another user made in its place would
  // leave the pages' calls unanswered without a word.
  if (!JoinSharedState()) {
    ReportStartupFailure(SharedStateRefusalText(TakeObjectRefusal()));
    return StartupOutcome::kFailed;
  }
  if (const char* refusal = StartPageRefusal(ProcessSettings().app_folder, BrowserProcess().app_info.url)) {
    ShowStartupMessage(refusal, ProcessSettings().app_folder + BrowserProcess().app_info.url +
                                    ": no readable file inside the application folder");
    return StartupOutcome::kFailed;
  }
  PrepareLogs();
  NameSharedObjects();
  if (!BrowserProcess().app_info.icon.empty()) {
    std::string icon = ProcessSettings().app_folder + BrowserProcess().app_info.icon;
    BrowserProcess().app_info.icon = FileExists(icon) ? icon : std::string();
  }
  if (!FileExists(ProcessSettings().log_folder)) mkdir(ProcessSettings().log_folder.c_str(), 0755);
  RotateLogIfOver(ProcessSettings().logs.app_log_path, BrowserProcess().app_info.logsizelimit,
                  NowMillis());
  RotateLogIfOver(ProcessSettings().logs.host_log_path, kHostLogSizeLimit, NowMillis());
  LoadWhiteList();
  return StartupOutcome::kGoOn;
}

int RunHostProcess(int argc, char** argv, int (*runEngine)()) {
  // The host needs X11 (window handles, copy-data, synthetic input); never a Wayland backend.
  setenv("GDK_BACKEND", "x11", 1);
  StartupInput input;
  input.modulePath = ModulePath();
  for (int i = 1; i < argc; ++i) input.arguments.emplace_back(argv[i]);
  StartupOutcome outcome = StartupOutcome::kFailed;
  try {
    outcome = RunStartup(input);
  } catch (const std::exception& e) {
    // Nothing the start-up calls is expected to throw; if something does, the process still
    // ends the way a failed start-up does, with the reason in the host log and on stderr.
    ReportStartupFailure(e.what());
  }
  if (outcome == StartupOutcome::kFailed) return kStartupFailedExitCode;
  if (outcome == StartupOutcome::kDone) return 0;
  // A process asked to serve the engine has nothing more to do: the engine runs its pages in
  // its own processes.
  if (IsEngineSubProcess(input.arguments)) return 0;
  return runEngine ? runEngine() : 0;
}

}  // namespace duvo3
