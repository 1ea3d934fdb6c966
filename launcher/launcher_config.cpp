/*
 * Reads "launcher.ini" from the launcher's folder into a LauncherConfig, starting from host paths
 * built beside that folder. Each path key replaces its default only when its value names an
 * existing file or folder. Flags are read as text with their own fallbacks. Finally "start" picks
 * the host: "2" takes the previous major version and turns the splash off; anything else takes the
 * current one. programPath stays empty when the chosen program is missing.
 */
#include "launcher/launcher_config.h"

#include "launcher/launcher_texts.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "platform/ini/ini_reader.h"

namespace duvo3::launcher {
namespace {

constexpr const char* kNoSplash = "0";
constexpr std::size_t kPathBufferChars = 1000;
constexpr std::size_t kFlagBufferChars = 100;

std::string ReadProfileString(const char* section, const char* key, const char* fallback,
                              const std::string& file, std::size_t size) {
  return ReadIniValue(file, section, key, fallback, size);
}

// Path values are stored as UTF-8 and may be written with either separator.
std::string ReadPathValue(const std::string& ini, const char* key) {
  // Backslashes become '/', so "..\DUVO2\DUVO2.exe" turns into "../DUVO2/DUVO2.exe".
  std::string value = NormalizeUtf8(ReadProfileString(kIniSection, key, "", ini, kPathBufferChars));
  for (char& c : value) {
    if (c == '\\') c = '/';
  }
  return value;
}

// An empty value is the fallback for a missing key and counts as no path.
bool NamesExistingPath(const std::string& path) { return !path.empty() && FileExists(path); }

}  // namespace

LauncherConfig ReadLauncherConfig(const std::string& folder) {
  LauncherConfig config;
  config.appPath = folder;
  // The names are appended directly, so `folder` must end with "/": "/opt/app/" gives
  // "/opt/app/duvo3".
  std::string duvo2 = folder + kDuvo2RelativePath;
  std::string duvo3 = folder + kDuvo3RelativePath;
  std::string ini = folder + kIniFileName;

  if (FileExists(ini)) {
    if (std::string path = ReadPathValue(ini, kKeyDuvo3Path); NamesExistingPath(path)) {
      duvo3 = path;
    }
    if (std::string path = ReadPathValue(ini, kKeyDuvo2Path); NamesExistingPath(path)) {
      duvo2 = path;
    }
    config.start = ReadProfileString(kIniSection, kKeyStart, "3", ini, kFlagBufferChars);
    if (std::string path = ReadPathValue(ini, kKeyAppPath); NamesExistingPath(path)) {
      config.appPath = path;
    }
    if (std::string path = ReadPathValue(ini, kKeyManifestPath); NamesExistingPath(path)) {
      config.manifestPath = path;
    }
    config.silent = ReadProfileString(kIniSection, kKeySilent, "1", ini, kFlagBufferChars);
    config.isShowLoading =
        ReadProfileString(kIniSection, kKeyIsShowLoading, kNoSplash, ini, kFlagBufferChars);
    config.endTime = ReadIniInt(ini, kIniSection, kKeyEndTime, 10000);
  }

  // Without the file `start` stays empty, which falls through to the current host.
  if (config.start == "2") {
    // The previous major version never shows the splash.
    config.isShowLoading = std::string(kNoSplash);
    if (FileExists(duvo2)) config.programPath = duvo2;
  } else if (FileExists(duvo3)) {
    config.programPath = duvo3;
  }
  return config;
}

}  // namespace duvo3::launcher
