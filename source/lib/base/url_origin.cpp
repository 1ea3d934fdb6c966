/*
 * Reads a URL with GLib's parser into a lower-cased scheme and host and a port without the
 * scheme's default, so equal origins compare equal field by field. ParseOriginText also refuses
 * anything beyond the origin but a "/", and OriginText writes an origin back as text.
 */
#include "lib/base/url_origin.h"

#include <glib.h>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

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
  // c_str() would end the text at a NUL, so such text is refused rather than parsed as a shorter
  // one.
  if (text.find('\0') != std::string::npos) return result;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) return result;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme != nullptr && host != nullptr && *host != '\0') {
    UrlOrigin origin{scheme, host, g_uri_get_port(uri)};
    ToLower(origin.scheme);
    ToLower(origin.host);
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

std::string OriginText(const UrlOrigin& origin) {
  // GLib gives an IPv6 literal without the brackets the address wrote it in.
  const bool ipv6 = origin.host.find(':') != std::string::npos;
  std::string text = origin.scheme + "://" + (ipv6 ? "[" + origin.host + "]" : origin.host);
  if (origin.port != -1) text += ":" + std::to_string(origin.port);
  return text;
}

}  // namespace duvo3
