#include "host/startup/manifest.h"

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {

namespace {

bool Present(const Json::Value& manifest, const char* key) {
  if (!manifest.isObject()) return false;
  const Json::Value* value = manifest.find(key, key + std::char_traits<char>::length(key));
  return value != nullptr && !value->isNull();
}

std::string TextOr(const Json::Value& manifest, const char* key, const std::string& fallback) {
  return Present(manifest, key) ? manifest[key].asString() : fallback;
}

bool BoolOr(const Json::Value& manifest, const char* key, bool fallback) {
  return Present(manifest, key) ? manifest[key].asBool() : fallback;
}

}  // namespace

ManifestText ReadManifestText(const std::string& path, const std::string& cipherKey) {
  ManifestText result;
  std::string raw = ReadFileText(path);
  result.plain = raw.find(kPlainManifestMarker) != std::string::npos;
  result.text = result.plain ? raw : BlowfishDecryptFileToString(cipherKey, path, false);
  return result;
}

Json::Value ParseManifest(const std::string& text) {
  return ParseJsonText(Utf8ToAnsi(text));
}

bool IsManifestShape(const Json::Value& manifest) {
  return manifest.isObject() || manifest.isNull();
}

ManifestSettings ReadManifestSettings(const Json::Value& manifest,
                                      const ManifestDefaults& defaults) {
  ManifestSettings out;
  AppInfo& info = out.info;
  info.name = TextOr(manifest, kManifestName, defaults.name);
  info.version = TextOr(manifest, kManifestVersion, "");
  info.url = TextOr(manifest, kManifestIndex, "");
  info.id = TextOr(manifest, kManifestId, defaults.id);
  info.logsizelimit = Present(manifest, kManifestLogSizeLimit)
                          ? manifest[kManifestLogSizeLimit].asInt64()
                          : kDefaultLogSizeLimit;
  info.logdir = TextOr(manifest, kManifestLogDir, kDefaultLogDir);
  info.description = AnsiToUtf8(TextOr(manifest, kManifestDescription, ""));
  info.icon = TextOr(manifest, kManifestIcon, "");
  info.manifest_version = Present(manifest, kManifestManifestVersion)
                              ? manifest[kManifestManifestVersion].asInt()
                              : 0;
  info.repeatrundisabled = BoolOr(manifest, kManifestRepeatRunDisabled, true);
  info.defaultDownloadPath = AnsiToUtf8(TextOr(manifest, kManifestDefaultDownloadPath, ""));
  info.showDownloadDlg = BoolOr(manifest, kManifestShowDownloadDlg, true);
  info.silentDownload = BoolOr(manifest, kManifestSilentDownload, false);
  out.cachePath = TextOr(manifest, kManifestCachePath, defaults.cachePath);
  if (manifest.isObject() && manifest[kManifestTrustedOrigins].isArray()) {
    for (const Json::Value& origin : manifest[kManifestTrustedOrigins]) {
      if (origin.isString()) out.trustedOrigins.push_back(origin.asString());
    }
  }
  return out;
}

std::vector<std::string>& TrustedOriginTexts() {
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace duvo3
