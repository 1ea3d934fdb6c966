#include "host/common/trusted_origins.h"
#include "host/common/cross_origin_whitelist.h"
#include "lib/script/gchar_ptr.h"

#include <glib.h>

namespace duvo3 {

namespace {

inline constexpr const char* kAppScheme = "duvo-app";

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

struct ParsedUri {
  std::optional<UrlOrigin> origin;
  bool bare = false;  // nothing beyond the origin but an optional "/"
};

ParsedUri Parse(const std::string& text) {
  ParsedUri result;
  if (text.find('\0') != std::string::npos) return result;
  GErrorHolder error;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, error.out());
  if (uri == nullptr) return result;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != nullptr && host != nullptr && *host != '\0') {
    UrlOrigin origin;
    origin.scheme = Lower(scheme);
    origin.host = Lower(host);
    origin.port = g_uri_get_port(uri);
    if (origin.port == DefaultPort(origin.scheme)) origin.port = -1;
    result.origin = origin;
    const std::string path = g_uri_get_path(uri) != nullptr ? g_uri_get_path(uri) : "";
    result.bare = (path.empty() || path == "/") && g_uri_get_query(uri) == nullptr &&
                  g_uri_get_fragment(uri) == nullptr && g_uri_get_userinfo(uri) == nullptr;
  }
  g_uri_unref(uri);
  return result;
}

}  // namespace

std::optional<UrlOrigin> OriginOfUrl(const std::string& url) { return Parse(url).origin; }

std::optional<UrlOrigin> ParseOriginText(const std::string& text) {
  ParsedUri parsed = Parse(text);
  if (!parsed.bare) return std::nullopt;
  return parsed.origin;
}

TrustedOrigins::TrustedOrigins(const std::string& appId, const std::vector<std::string>& listed) {
  // Taken as it is rather than parsed: an id that is no valid host text still names the
  // application's own pages.
  if (!appId.empty()) {
    application_ = UrlOrigin{kAppScheme, Lower(appId), -1};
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
