// The application's "manifest.json": plain (developer mode) or Blowfish cipher text, and the
// settings taken from it.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

#include "host/startup/app_info.h"

namespace duvo3 {

inline constexpr const char* kManifestFileName = "manifest.json";
// A file whose text holds this anywhere is plain and means developer mode.
inline constexpr const char* kPlainManifestMarker = "manifest_version";

inline constexpr const char* kManifestName = "name";
inline constexpr const char* kManifestVersion = "version";
inline constexpr const char* kManifestIndex = "index";
inline constexpr const char* kManifestId = "id";
inline constexpr const char* kManifestLogSizeLimit = "logsizelimit";
inline constexpr const char* kManifestLogDir = "logdir";
inline constexpr const char* kManifestDescription = "description";
inline constexpr const char* kManifestIcon = "icon";
inline constexpr const char* kManifestManifestVersion = "manifest_version";
inline constexpr const char* kManifestRepeatRunDisabled = "repeatrundisabled";
inline constexpr const char* kManifestDefaultDownloadPath = "defaultDownloadPath";
inline constexpr const char* kManifestShowDownloadDlg = "showDownloadDlg";
inline constexpr const char* kManifestSilentDownload = "silentDownload";
inline constexpr const char* kManifestCachePath = "cache_path";
// Origins besides the application's own whose pages get the host's script objects.
inline constexpr const char* kManifestTrustedOrigins = "trustedOrigins";

inline constexpr const char* kDefaultLogDir = "logs";
inline constexpr std::int64_t kDefaultLogSizeLimit = 1048576;

// The largest manifest file the start-up reads: half the shared document, so the application
// record (the manifest's texts and the folder paths) always fits beside the application's
// own values.
inline constexpr std::int64_t kManifestMaxBytes = 512 * 1024;

struct ManifestText {
  std::string text;  // the plain JSON text
  bool plain = false;
  // The start-up message when the file is not read: missing, or not a regular file of at
  // most kManifestMaxBytes (a FIFO or a device is never opened for reading, so it cannot
  // block the start-up); null otherwise.
  const char* refusal = nullptr;
  // With a refusal, what was wrong with the file, for the host log.
  std::string problem;
};

// Reads the whole file; a text without the plain marker is decrypted (raw cipher text) with
// the key.
ManifestText ReadManifestText(const std::string& path, const std::string& cipherKey);

// The engine's data folder: a "cache_path" that is absolute as it stands, one that is relative
// below the application folder (ending in "/"), and without one a folder of the application's
// own below the user's cache folder, so that nothing is written beside the program.
std::string EngineCachePath(const std::string& cachePath, const std::string& appFolder,
                            const std::string& userCacheFolder, const std::string& appId);

// Reads the plain text as the manifest: one JSON object, read strictly, so that a manifest
// broken off or with a stray comma is refused rather than run with part of its keys. False
// with what is wrong (the reader's message and its line) in `problem`.
bool ParseManifest(const std::string& text, Json::Value& manifest, std::string& problem);

struct ManifestDefaults {
  std::string name;       // the current application name
  std::string id;         // a fresh GUID text
};

struct ManifestSettings {
  AppInfo info;  // every manifest field of the record; path and isDevMode are the caller's
  std::string cachePath;  // "cache_path" as written, "" when not given
  // The texts of "trustedOrigins"; a value that is not a list, and items that are not texts,
  // trust nothing.
  std::vector<std::string> trustedOrigins;
};

// Why the start-up refuses what a manifest says, or null: an "id" that cannot be the host of
// the application's URLs (empty, or other than ASCII letters, digits and "-._~!$&'()*+,;="),
// an "index" that is empty or leaves the application folder (absolute, or with a ".."
// step). Nothing is looked up on disk.
const char* ManifestSettingsRefusal(const AppInfo& info);

// Why the start page cannot be shown, or null: `url` (an "index" that passed the check above)
// must name a readable regular file inside `appFolder` (links followed).
const char* StartPageRefusal(const std::string& appFolder, const std::string& url);

// The log folder within the application folder: a "logdir" that holds ".." or "/" would
// place the log elsewhere and gives kDefaultLogDir.
std::string SafeLogDir(const std::string& logdir);
// The application log's file name for the application name: "/" becomes "_", so the name
// never leaves the log folder.
std::string LogFileName(const std::string& appName);

// The trusted origins of the running application, as its manifest lists them.
std::vector<std::string>& TrustedOriginTexts();

// The keys in their documented order, each converted by the JSON library to its type; a key
// that is absent or null takes its default. Throws an Error, its message naming the
// key, when a value cannot be converted (an array or object where a scalar belongs).
ManifestSettings ReadManifestSettings(const Json::Value& manifest, const ManifestDefaults& defaults);

}  // namespace duvo3
