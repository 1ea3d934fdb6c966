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

struct ManifestText {
  std::string text;  // the plain JSON text
  bool plain = false;
};

// Reads the whole file; a text without the plain marker is decrypted (raw cipher text) with
// the key. The file is expected to exist.
ManifestText ReadManifestText(const std::string& path, const std::string& cipherKey);

// Parses the text; the result is an object, null, or something the start-up refuses.
Json::Value ParseManifest(const std::string& text);

// True for what the start-up accepts as a manifest: an object or null.
bool IsManifestShape(const Json::Value& manifest);

struct ManifestDefaults {
  std::string name;       // the current application name
  std::string id;         // a fresh GUID text
  std::string cachePath;  // library folder + "Cache"
};

struct ManifestSettings {
  AppInfo info;  // every manifest field of the record; path and isDevMode are the caller's
  std::string cachePath;
  // The texts of "trustedOrigins"; a value that is not a list, and items that are not texts,
  // trust nothing.
  std::vector<std::string> trustedOrigins;
};

// The trusted origins of the running application, as its manifest lists them.
std::vector<std::string>& TrustedOriginTexts();

// The keys in their documented order, each converted by the JSON library to its type; a key
// that is absent or null takes its default. Throws Json::Exception when a value cannot be
// converted (an array or object where a scalar belongs).
ManifestSettings ReadManifestSettings(const Json::Value& manifest, const ManifestDefaults& defaults);

}  // namespace duvo3
