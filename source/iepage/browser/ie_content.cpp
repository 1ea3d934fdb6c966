#include "iepage/browser/ie_content.h"

#include "host/common/app_settings.h"
#include "lib/base/content_types.h"

namespace duvo3 {

namespace {

// The control's empty address, as pages write it.
inline constexpr const char* kEmptyHttpUrl = "http:///";

}  // namespace

IeLoad IeLoadOf(std::string url) {
  if (url.empty() || url == kEmptyHttpUrl) return {};
  NormalizePageUrl(url, ProcessSettings().app_id);
  const IeLoadKind kind = url.find(kAppSchemePrefix) != std::string::npos
                              ? IeLoadKind::kAppContent
                              : IeLoadKind::kNavigate;
  return {kind, std::move(url)};
}

std::optional<AppResource> ReadIePageContent(const AppSchemeHandlerFactory& files,
                                             const std::string& url, const std::string& appId) {
  const std::string prefix = std::string(kAppSchemePrefix) + appId + "/";
  const std::size_t at = url.find(prefix);
  if (at == std::string::npos) return std::nullopt;
  std::string path = url.substr(at + prefix.size());
  path = path.substr(0, path.find_first_of("?#"));
  // The scheme's reader takes the path as the URL carries it, from its leading "/".
  std::optional<AppResource> content = files.Load("/" + path);
  // The view is handed the page's content whole.
  if (content && !ReadWholeBody(*content)) return std::nullopt;
  return content;
}

}  // namespace duvo3
