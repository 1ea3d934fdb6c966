#include "host/common/trusted_origins.h"
#include "host/common/cross_origin_whitelist.h"

#include "lib/base/text.h"

namespace duvo3 {

namespace {

inline constexpr const char* kAppScheme = "duvo-app";

}  // namespace

TrustedOrigins::TrustedOrigins(const std::string& appId, const std::vector<std::string>& listed) {
  // Taken as it is rather than parsed: an id that is no valid host text still names the
  // application's own pages.
  if (!appId.empty()) {
    application_ = UrlOrigin{kAppScheme, appId, -1};
    ToLower(application_->host);
    origins_.push_back(*application_);
  }
  for (const std::string& text : listed) {
    if (std::optional<UrlOrigin> origin = ParseOriginText(text)) origins_.push_back(*origin);
  }
}

bool TrustedOrigins::Contains(const UrlOrigin& origin) const {
  for (const UrlOrigin& trusted : origins_) {
    if (trusted == origin) return true;
  }
  return false;
}

bool TrustedOrigins::Trusts(const std::string& url) const {
  std::optional<UrlOrigin> origin = OriginOfUrl(url);
  return origin && Contains(*origin) && !IsCrossOriginRouteAddress(url);
}

bool TrustedOrigins::TrustsDocument(const std::string& url, const std::string& origin) const {
  // A serialised origin carries nothing beyond scheme, host and port; "null" does not parse.
  std::optional<UrlOrigin> own = ParseOriginText(origin);
  if (!own || !Contains(*own)) return false;
  return OriginOfUrl(url) == own && !IsCrossOriginRouteAddress(url);
}

bool TrustedOrigins::IsApplicationUrl(const std::string& url) const {
  return application_ && OriginOfUrl(url) == application_;
}

}  // namespace duvo3
