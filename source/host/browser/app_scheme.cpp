#include "host/browser/app_scheme.h"

#include <gio/gio.h>
#include <glib.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "host/browser/cross_origin_route.h"
#include "host/startup/manifest.h"
#include "host/common/app_settings.h"
#include "lib/base/callback_guard.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/crypto/ciphers.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

inline constexpr const char* kDefaultContentType = "text/html";

std::optional<std::string> RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

// Opens a plain file for an answer; false when it cannot be opened or its length not read.
bool OpenPlainFile(const std::string& path, AppResource& resource) {
  GRef<GFile> file(g_file_new_for_path(path.c_str()));
  GRef<GFileInputStream> stream(g_file_read(file.get(), nullptr, nullptr));
  if (!stream) return false;
  // The length of what was opened, not of whatever the path names by now.
  GRef<GFileInfo> info(g_file_input_stream_query_info(stream.get(),
                                                      G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr,
                                                      nullptr));
  if (!info) return false;
  resource.fileLength = static_cast<std::int64_t>(g_file_info_get_size(info.get()));
  resource.file = GRef<GInputStream>(G_INPUT_STREAM(stream.release()));
  return true;
}

std::string WithBackslashes(std::string text) {
  ReplaceAll(text, "/", "\\");
  return text;
}

}  // namespace

bool ReadWholeBody(AppResource& resource) {
  if (!resource.file) return true;
  GRef<GInputStream> file = std::move(resource.file);
  std::string body;
  char buffer[65536];
  for (;;) {
    const gssize read = g_input_stream_read(file.get(), buffer, sizeof buffer, nullptr, nullptr);
    if (read < 0) return false;
    if (read == 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
  }
  resource.body = std::move(body);
  return true;
}

void FillBuiltInContentTypes(std::map<std::string, std::string>& contentTypes) {
  if (!contentTypes.empty()) return;
  contentTypes = {
      {".html", "text/html"},   {".htm", "text/html"},
      {".png", "image/png"},    {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},   {".bmp", "image/bmp"},
      {".gif", "image/gif"},    {".ico", "image/ico"},
      {".js", "text/javascript"}, {".css", "text/css"},
      {".woff", "application/x-font-woff"}, {".json", "application/json"},
      {".pdf", "application/pdf"},
  };
}

std::string MimeTypeForExtension(const std::string& path,
                                 const std::map<std::string, std::string>& contentTypes) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return kDefaultContentType;
  auto found = contentTypes.find(path.substr(dot));
  return found == contentTypes.end() ? std::string() : found->second;
}

std::optional<AppFilePath> ResolveAppFilePath(const std::string& appFolder,
                                              const std::string& urlPath) {
  if (urlPath.size() <= 1 || appFolder.empty()) return std::nullopt;
  const std::string escaped = urlPath.substr(1);
  // Decoded exactly once: a file name with a blank arrives as "%20" and is found, while an
  // escape that decodes to another escape is not decoded again. g_uri_unescape_string refuses
  // "%00" and broken escapes.
  GCharPtr decodedText(g_uri_unescape_string(escaped.c_str(), nullptr));
  if (!decodedText) return std::nullopt;
  std::string relative(decodedText.get());
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  ReplaceAll(relative, "\\", "/");
  if (relative[0] == '/') return std::nullopt;
  for (const std::string& part : SplitByChar(relative, '/')) {
    if (part == "..") return std::nullopt;
  }
  std::optional<std::string> root = RealPath(appFolder);
  std::optional<std::string> full = RealPath(appFolder + (appFolder.back() == '/' ? "" : "/") +
                                             relative);
  if (!root || !full) return std::nullopt;
  // Links are followed first, so a link that points out of the folder is refused as well.
  const std::string prefix = *root == "/" ? "/" : *root + "/";
  if (full->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  struct stat info {};
  if (stat(full->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return AppFilePath{relative, *full};
}

AppSchemeHandlerFactory::AppSchemeHandlerFactory() {
  FillBuiltInContentTypes(ProcessSettings().content_types);
  settings_.appFolder = ProcessSettings().app_folder;
  settings_.devMode = ProcessSettings().dev_mode;
  settings_.whiteList = ProcessSettings().white_list;
  settings_.cipherKey = ProcessSettings().cipher_key;
  settings_.contentTypes = ProcessSettings().content_types;
  settings_.appId = ProcessSettings().app_id;
  settings_.trustedOrigins = TrustedOriginTexts();
  settings_.routeMark = CrossOriginRouteMark();
  for (std::string& mask : settings_.whiteList) mask = WithBackslashes(mask);
  trusted_ = TrustedOrigins(settings_.appId, settings_.trustedOrigins);
}

AppSchemeHandlerFactory::AppSchemeHandlerFactory(Settings settings)
    : settings_(std::move(settings)) {
  FillBuiltInContentTypes(settings_.contentTypes);
  for (std::string& mask : settings_.whiteList) mask = WithBackslashes(mask);
  trusted_ = TrustedOrigins(settings_.appId, settings_.trustedOrigins);
}

bool AppSchemeHandlerFactory::Serves(const std::string& uri,
                                     const std::optional<std::string>& origin,
                                     const std::optional<std::string>& referer) const {
  if (!trusted_.IsApplicationUrl(uri)) return false;
  if (origin) return trusted_.Trusts(*origin);
  if (referer) return trusted_.Trusts(*referer);
  return true;
}

std::optional<AppResource> AppSchemeHandlerFactory::Load(const std::string& urlPath) const {
  std::optional<AppFilePath> path = ResolveAppFilePath(settings_.appFolder, urlPath);
  if (!path) return std::nullopt;
  AppResource resource;
  resource.contentType = MimeTypeForExtension(path->relative, settings_.contentTypes);
  if (settings_.devMode) {
    if (!OpenPlainFile(path->full, resource)) return std::nullopt;
    return resource;
  }
  const std::string listed = WithBackslashes(path->relative);
  for (const std::string& mask : settings_.whiteList) {
    if (!MatchStarPattern(listed, mask)) continue;
    if (OpenPlainFile(path->full, resource)) return resource;
  }
  resource.body = BlowfishDecryptFileToString(settings_.cipherKey, path->full, false);
  if (resource.body.empty()) return std::nullopt;
  return resource;
}

namespace {

struct LoadJob {
  const AppSchemeHandlerFactory* factory;
  std::string path;
  SchemeRequest request;
  std::optional<AppResource> result;
};

void RunLoadJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<LoadJob*>(data);
  // A file that cannot be loaded is not found.
  job->result = GuardCallback(
      "LoadAppFile", [job] { return job->factory->Load(job->path); },
      std::optional<AppResource>());
  g_task_return_boolean(task, TRUE);
}

void FinishLoadJob(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<LoadJob*>(g_task_get_task_data(G_TASK(result)));
  GuardCallback("FinishAppFile", [job] {
    if (job->result && job->result->file) {
      job->request.FinishStream(job->result->file.get(), job->result->fileLength,
                                job->result->contentType);
    } else if (job->result) {
      job->request.Finish(std::move(job->result->body), job->result->contentType);
    } else {
      job->request.Fail("not found");
    }
  });
}

}  // namespace

void AppSchemeHandlerFactory::Create(SchemeRequest request) const {
  // Admitted by the white list, not by the requester's trust: the Origin header decides there.
  if (std::optional<std::string> target = CrossOriginRouteTarget(settings_.appId, request.Uri())) {
    // Only the web extension marks a request, and only a script's read: a form posted here, a
    // link, a frame or a page's own read is refused before its body is read (the engine
    // cannot hand over a body that holds a Blob), and what the engine makes of the answer is
    // a sandboxed document of no origin.
    const std::optional<std::string> mark = request.Header(kCrossOriginMarkHeader);
    if (settings_.routeMark.empty() || mark != settings_.routeMark) {
      WriteHostLog("[CrossOrigin]: " + request.Header("Origin").value_or("(no origin)") + " -> " +
                   *target + " refused: not a script's read");
      request.FinishResponse(403, "Forbidden", RefusedRouteHeaders(), {});
      return;
    }
    AnswerCrossOriginRequest(std::move(request), *target);
    return;
  }
  if (!Serves(request.Uri(), request.Header("Origin"), request.Header("Referer"))) {
    request.Fail("refused");
    return;
  }
  const std::string path = request.Path();
  auto* job = new LoadJob{this, path, std::move(request), std::nullopt};
  GTask* task = g_task_new(nullptr, nullptr, FinishLoadJob, nullptr);
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<LoadJob*>(data); });
  g_task_run_in_thread(task, RunLoadJob);
  g_object_unref(task);
}

}  // namespace duvo3
