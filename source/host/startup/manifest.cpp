/*
 * Reads the manifest file under size and type limits, turns its text into JSON and then into the
 * application's settings, and judges those settings before the start-up relies on them. Every key
 * goes through ValueOr, which gives a missing or null key its default and turns a conversion
 * failure into an Error naming the key. ManifestSettingsRefusal checks the id and index as text
 * only; StartPageRefusal then resolves the index on disk.
 */
#include "host/startup/manifest.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/startup/startup_texts.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {

namespace {

// A null value counts as absent, so "key": null takes the default; a manifest that is not an
// object has no keys at all.
bool Present(const Json::Value& manifest, const char* key) {
  if (!manifest.isObject()) return false;
  const Json::Value* value = manifest.find(key, key + std::char_traits<char>::length(key));
  return value != nullptr && !value->isNull();
}

// The key's value converted by `convert`, or `fallback` when the key is missing. The library's
// conversion error does not say which key it was.
template <typename T, typename Convert>
T ValueOr(const Json::Value& manifest, const char* key, T fallback, Convert convert) {
  if (!Present(manifest, key)) return fallback;
  try {
    return convert(manifest[key]);
  } catch (const Json::Exception& e) {
    // Example: "logdir": [1] gives an Error that starts with "logdir": and then carries the
    // library's message.
    throw Error("\"" + std::string(key) + "\": " + e.what());
  }
}

std::string TextOr(const Json::Value& manifest, const char* key, const std::string& fallback) {
  return ValueOr(manifest, key, fallback, [](const Json::Value& v) { return v.asString(); });
}

bool BoolOr(const Json::Value& manifest, const char* key, bool fallback) {
  return ValueOr(manifest, key, fallback, [](const Json::Value& v) { return v.asBool(); });
}


// A file descriptor closed at the end of the scope.
class FileHandle {
 public:
  // Takes ownership of the descriptor; a negative one, from a failed open, is never closed.
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole content of a regular file of at most `limit` bytes; the refusal otherwise, with
// what was wrong in `problem`. The file is opened without blocking and checked on the open
// descriptor, so a FIFO put in its place after a look never stops the reader.
const char* ReadRegularFile(const std::string& path, std::int64_t limit, std::string& content,
                            std::string& problem) {
  // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and the file type is then checked
  // with fstat on this same descriptor.
  FileHandle file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    problem = std::strerror(errno);
    // Only a missing file or a path through a non-folder counts as missing; a permission error or
    // any other failure is reported as malformed.
    return errno == ENOENT || errno == ENOTDIR ? kManifestMissing : kManifestMalformed;
  }
  struct stat info;
  if (fstat(file.get(), &info) != 0) {
    problem = std::strerror(errno);
    return kManifestMalformed;
  }
  if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
    return kManifestMalformed;
  }
  if (info.st_size > limit) {
    problem = "larger than " + std::to_string(limit) + " bytes";
    return kManifestMalformed;
  }
  // Sized from fstat; a short read is continued from where it stopped, and EINTR simply retries.
  content.assign(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t got = read(file.get(), content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the file shrank meanwhile: what was there
    done += static_cast<std::size_t>(got);
  }
  // Drops the unfilled tail when the loop stopped early, so the content never carries padding
  // NULs.
  content.resize(done);
  return nullptr;
}

bool IsHostCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-._~!$&'()*+,;=", c) != nullptr;
}

// Only a whole step equal to ".." counts: "a/../b" is caught, "a..b/c" is not.
bool HasDotDotStep(const std::string& path) {
  for (const std::string& step : SplitByChar(path, '/')) {
    if (step == "..") return true;
  }
  return false;
}

// Empty when the path cannot be resolved, a missing file for instance, which StartPageRefusal
// treats as a refusal.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

}  // namespace

ManifestText ReadManifestText(const std::string& path, const std::string& cipherKey) {
  ManifestText result;
  std::string raw;
  result.refusal = ReadRegularFile(path, kManifestMaxBytes, raw, result.problem);
  if (result.refusal != nullptr) return result;
  result.plain = raw.find(kPlainManifestMarker) != std::string::npos;
  if (result.plain) {
    result.text = raw;
  } else if (!raw.empty() && !cipherKey.empty()) {
    result.text = BlowfishDecrypt(raw, cipherKey, false).value_or(std::string());
  }
  return result;
}

const char* ManifestSettingsRefusal(const AppInfo& info) {
  if (info.id.empty()) return kManifestMalformed;
  for (unsigned char c : info.id) {
    if (!IsHostCharacter(c)) return kManifestMalformed;
  }
  // Example: "/etc/x" and "pages/../../x" are refused as a missing start page, while
  // "pages/a.html" passes.
  if (info.url.empty() || info.url[0] == '/' || HasDotDotStep(info.url)) return kStartPageMissing;
  return nullptr;
}

const char* StartPageRefusal(const std::string& appFolder, const std::string& url) {
  const std::string folder = RealPath(appFolder);
  const std::string page = RealPath(appFolder + url);
  // A link inside the folder may still point out of it.
  if (folder.empty() || page.size() <= folder.size() ||
      page.compare(0, folder.size(), folder) != 0 ||
      (folder != "/" && page[folder.size()] != '/')) {
    // Both paths have links resolved. Example: folder "/apps/x" and page "/apps/xy/p.html" share
    // the prefix, but the next character is 'y', so the page is refused; with folder "/" the
    // boundary test is skipped.
    return kStartPageMissing;
  }
  struct stat info;
  // stat follows links, so the resolved target itself must be a regular file the process can read.
  if (stat(page.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(page.c_str(), R_OK) != 0) {
    return kStartPageMissing;
  }
  return nullptr;
}

std::string SafeLogDir(const std::string& logdir) {
  // Any "..", even inside a name such as "a..b", and any '/' fall back to the default.
  if (logdir.find("..") != std::string::npos || logdir.find('/') != std::string::npos) {
    return kDefaultLogDir;
  }
  return logdir;
}

std::string LogFileName(const std::string& appName) {
  std::string name = appName;
  // Example: "team/app" gives "team_app.log".
  ReplaceAll(name, "/", "_");
  return name + ".log";
}

bool ParseManifest(const std::string& text, Json::Value& manifest, std::string& problem) {
  return ParseJsonObjectStrictly(NormalizeUtf8(text), manifest, problem);
}

std::string EngineCachePath(const std::string& cachePath, const std::string& appFolder,
                            const std::string& userCacheFolder, const std::string& appId) {
  // Example: "data/" with folder "/apps/x/" gives "/apps/x/data/"; a relative path is appended
  // without an added '/'.
  if (!cachePath.empty()) return cachePath[0] == '/' ? cachePath : appFolder + cachePath;
  // An id may be made of dots alone, which must not name the folder above.
  const bool dotsOnly = appId.find_first_not_of('.') == std::string::npos;
  return userCacheFolder + "/duvo3/" + (dotsOnly ? "_" + appId : appId);
}

ManifestSettings ReadManifestSettings(const Json::Value& manifest,
                                      const ManifestDefaults& defaults) {
  ManifestSettings out;
  AppInfo& info = out.info;
  info.name = TextOr(manifest, kManifestName, defaults.name);
  info.version = TextOr(manifest, kManifestVersion, "");
  info.url = TextOr(manifest, kManifestIndex, "");
  info.id = TextOr(manifest, kManifestId, defaults.id);
  info.logsizelimit = ValueOr(manifest, kManifestLogSizeLimit, kDefaultLogSizeLimit,
                              [](const Json::Value& v) { return v.asInt64(); });
  info.logdir = TextOr(manifest, kManifestLogDir, kDefaultLogDir);
  info.description = NormalizeUtf8(TextOr(manifest, kManifestDescription, ""));
  info.icon = TextOr(manifest, kManifestIcon, "");
  info.manifest_version = ValueOr(manifest, kManifestManifestVersion, 0,
                                  [](const Json::Value& v) { return v.asInt(); });
  info.repeatrundisabled = BoolOr(manifest, kManifestRepeatRunDisabled, true);
  info.defaultDownloadPath = NormalizeUtf8(TextOr(manifest, kManifestDefaultDownloadPath, ""));
  info.showDownloadDlg = BoolOr(manifest, kManifestShowDownloadDlg, true);
  info.silentDownload = BoolOr(manifest, kManifestSilentDownload, false);
  out.cachePath = TextOr(manifest, kManifestCachePath, "");
  if (manifest.isObject() && manifest[kManifestTrustedOrigins].isArray()) {
    // Items that are not texts are skipped one by one, so a list that mixes texts and numbers
    // keeps its texts.
    for (const Json::Value& origin : manifest[kManifestTrustedOrigins]) {
      if (origin.isString()) out.trustedOrigins.push_back(origin.asString());
    }
  }
  return out;
}

// A function-local static gives one list per process, built on first use; callers assign and read
// it through the returned reference.
std::vector<std::string>& TrustedOriginTexts() {
  static std::vector<std::string> texts;
  return texts;
}

}  // namespace duvo3
