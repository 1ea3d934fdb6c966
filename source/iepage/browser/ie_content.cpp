#include "iepage/browser/ie_content.h"

#include <glib.h>

#include "host/common/app_settings.h"
#include "lib/base/content_types.h"

namespace duvo3 {

namespace {

// The control's empty address, as pages write it.
inline constexpr const char* kEmptyHttpUrl = "http:///";

}  // namespace

std::optional<std::string> AppFilePath(const std::string& url, const std::string& appId) {
  const std::string prefix = std::string(kAppSchemePrefix) + appId + "/";
  if (appId.empty() || url.size() < prefix.size() ||
      g_ascii_strncasecmp(url.c_str(), prefix.c_str(), prefix.size()) != 0) {
    return std::nullopt;
  }
  const std::string path = url.substr(prefix.size());
  return path.substr(0, path.find_first_of("?#"));
}

IeLoad IeLoadOf(std::string url) {
  if (url.empty() || url == kEmptyHttpUrl) return {};
  NormalizePageUrl(url, ProcessSettings().app_id);
  const IeLoadKind kind = AppFilePath(url, ProcessSettings().app_id) ? IeLoadKind::kAppContent
                                                                      : IeLoadKind::kNavigate;
  return {kind, std::move(url)};
}

std::optional<AppResource> ReadIePageContent(const AppSchemeHandlerFactory& files,
                                             const std::string& url, const std::string& appId) {
  const std::optional<std::string> path = AppFilePath(url, appId);
  if (!path) return std::nullopt;
  // The scheme's reader takes the path as the URL carries it, from its leading "/".
  std::optional<AppResource> content = files.Load("/" + *path);
  // The view is handed the page's content whole.
  if (content && !ReadWholeBody(*content)) return std::nullopt;
  return content;
}

}  // namespace duvo3
