#include "host/startup/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <exception>

#include "host/startup/app_info.h"
#include "host/startup/autostart_entry.h"
#include "host/startup/command_line.h"
#include "host/startup/config_file.h"
#include "host/startup/copy_data.h"
#include "host/startup/log_rotation.h"
#include "host/startup/manifest.h"
#include "host/startup/message_box.h"
#include "host/startup/package_install.h"
#include "host/startup/startup_texts.h"
#include "host/startup/system_check.h"
#include "lib/base/app_values.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {

namespace {

inline constexpr const char* kWhiteListFileName = "dvowhitelist";
// The engine side of the host: the web extension library that the engine loads from
// DllFolder() + "bin". A library folder without it is not the one we were pointed at.
inline constexpr const char* kEngineLibraryInBin = "bin/libduvo3-webext.so";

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
  std::string configured = ReadDllPathSetting(ExeFolder() + kConfigFileName);
  ReplaceAll(configured, "\\", "/");
  if (IsAcceptedDllFolder(configured)) return configured;
  std::string versioned =
      ExeFolder() + FileVersionText(ExeFolder() + ProgramFileName()) + "/";
  if (IsAcceptedDllFolder(versioned)) return versioned;
  return ExeFolder();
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
  ExeFolder() = GetExeFolder();
  DefaultCipherKey() = LoadCipherKeySetting(ExeFolder());
  HostLogPath() = DefaultHostLogPath();
  ProgramFileName() = FileNameOf(input.modulePath);
  AppFolder() = CurrentFolder();
  DllFolder() = ChooseDllFolder();
  if (!FileExists(DllFolder() + "bin")) {
    WriteHostLog(kDllPathLogRecord);
    return false;
  }
  // DllFolder() + "bin" is where the engine is told to load the web extension from when it
  // starts; nothing is loaded before then.
  return true;
}

void ApplyBrowserSwitches(const CommandOptions& options) {
  SwitchMap().clear();
  BrowserSwitches built = BuildBrowserSwitches(ExeFolder() + kConfigFileName, options.proxy == 1,
                                               TodayText(), LoadProxyKeySetting());
  SwitchMap() = built.switches;
  if (built.proxyApplied) {
    ProxyUserName() = built.proxyUserName;
    ProxyPassword() = built.proxyPassword;
    if (!built.proxyServer.empty()) ProxyServer() = built.proxyServer;
  }
}

// Reads and applies the manifest; false after the box that says why it cannot be used.
bool ApplyManifest(const CommandOptions& options) {
  std::string path =
      options.manifestPath.empty() ? AppFolder() + kManifestFileName : options.manifestPath;
  if (!FileExists(path)) {
    ShowStartupMessage(kManifestMissing);
    return false;
  }
  ManifestText manifestText = ReadManifestText(path, DefaultCipherKey());
  DevMode() = manifestText.plain;
  ManifestSettings settings;
  try {
    Json::Value manifest = ParseManifest(manifestText.text);
    if (!IsManifestShape(manifest)) {
      ShowStartupMessage(kManifestMalformed);
      return false;
    }
    ManifestDefaults defaults{AppName(), NewGuidText(),
                              DllFolder() + "Cache"};
    settings = ReadManifestSettings(manifest, defaults);
  } catch (const std::exception&) {
    // A value of a type that cannot be read as its key's type: the manifest is malformed.
    ShowStartupMessage(kManifestMalformed);
    return false;
  } catch (const char*) {
    ShowStartupMessage(kManifestMalformed);
    return false;
  }
  AppName() = settings.info.name;
  AppId() = settings.info.id;
  RunningAppInfo() = settings.info;
  RunningAppInfo().name = AppName();
  RunningAppInfo().path = AnsiToUtf8(AppFolder());
  RunningAppInfo().isDevMode = DevMode();
  CachePath() = IsAbsolutePath(settings.cachePath) ? settings.cachePath
                                                   : AppFolder() + settings.cachePath;
  TrustedOriginTexts() = settings.trustedOrigins;
  return true;
}

void PrepareLogs() {
  const AppInfo& info = RunningAppInfo();
  LogFolder() = AppFolder() + info.logdir;
  AppLogPath() = AppFolder() + info.logdir + "/" + info.name + ".log";
  LogSizeLimit() = info.logsizelimit;
}

void NameSharedObjects() {
  ShareMemoryName() = "shareMemory_" + AppId();
  ShareMemoryTempName() = "shareMemoryTemp_" + AppId();
  ShareMmMutexName() = "shareMmMutex_" + AppId();
  ShareMmMutexTempName() = "shareMmMutexTemp_" + AppId();
  SemaphoreName() = "Semaphore_" + AppId();
}

void LoadWhiteList() {
  if (DevMode()) return;
  std::string text =
      BlowfishDecryptFileToString(DefaultCipherKey(), AppFolder() + kWhiteListFileName, false);
  if (text.empty()) return;
  for (const std::string& mask : SplitByAnyChar(Utf8ToAnsi(text), "\r\n")) {
    DvoWhiteList().push_back(mask);
  }
}

}  // namespace

std::string ModulePath() {
  char buffer[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

bool RunStartup(const StartupInput& input) {
  if (!RunCommonSteps(input)) return false;
  if (IsEngineSubProcess(input.arguments)) return true;

  std::vector<std::string> pieces;
  pieces.push_back(input.modulePath);
  pieces.insert(pieces.end(), input.arguments.begin(), input.arguments.end());
  CommandOptions options = ReadCommandOptions(pieces);
  if (options.appGiven) {
    // A relative folder is taken from where the program was started: once the process has
    // moved into the folder, the same relative text would point somewhere else.
    AppFolder() = (options.appFolder.empty() || IsAbsolutePath(options.appFolder))
                      ? options.appFolder
                      : CurrentFolder() + options.appFolder;
    if (!AppFolder().empty() && chdir(AppFolder().c_str()) != 0) {
      // A folder that cannot be entered shows up below as a missing manifest.
    }
  }
  LaunchParams() = MakeLaunchParams(pieces);
  DevMode() = true;

  if (!options.dvoPackage.empty()) {
    InstallPackageForStartup(options.dvoPackage,
                             options.installFolder.empty() ? AppFolder() : options.installFolder);
    return false;
  }
  if (options.autorunGiven) {
    WriteAutostartEntry(options.autorunName, ExeFolder() + ProgramFileName(), AppFolder());
  }
  ApplyBrowserSwitches(options);
  if (!ApplyManifest(options)) return false;

  if (RunningAppInfo().repeatrundisabled &&
      SendCopyDataToWindow(kHostWindowClass, AppId(), LaunchParams())) {
    return false;
  }
  if (!FileExists(AppFolder() + RunningAppInfo().url)) {
    ShowStartupMessage(kStartPageMissing);
    return false;
  }
  PrepareLogs();
  NameSharedObjects();
  if (!RunningAppInfo().icon.empty()) {
    std::string icon = AppFolder() + RunningAppInfo().icon;
    RunningAppInfo().icon = FileExists(icon) ? icon : std::string();
  }
  if (!FileExists(LogFolder())) mkdir(LogFolder().c_str(), 0755);
  RotateLogIfOver(AppLogPath(), LogSizeLimit(), NowMillis());
  RotateLogIfOver(HostLogPath(), kHostLogSizeLimit, NowMillis());
  LoadWhiteList();
  return true;
}

int RunHostProcess(int argc, char** argv, int (*runEngine)()) {
  // The host needs X11 (window handles, copy-data, synthetic input); never a Wayland backend.
  setenv("GDK_BACKEND", "x11", 1);
  StartupInput input;
  input.modulePath = ModulePath();
  for (int i = 1; i < argc; ++i) input.arguments.emplace_back(argv[i]);
  bool goOn = false;
  try {
    goOn = RunStartup(input);
  } catch (const std::exception& e) {
    // Nothing the start-up calls is expected to throw; if something does, the process still
    // ends the way a failed start-up does, with the reason in the host log.
    WriteHostLog(e.what());
  } catch (const std::string& text) {
    WriteHostLog(text);
  } catch (const char* text) {
    WriteHostLog(text);
  }
  if (!goOn) return 0;
  // A process asked to serve the engine has nothing more to do: the engine runs its pages in
  // its own processes.
  if (IsEngineSubProcess(input.arguments)) return 0;
  return runEngine ? runEngine() : 0;
}

}  // namespace duvo3
