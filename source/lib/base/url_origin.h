// The origin of a URL (scheme, host and port), the one reading of it that every judge of
// documents and requests shares: which documents get the host's objects, which requests
// count as same-origin, what a view's documents are named by.
#pragma once

#include <optional>
#include <string>

namespace duvo3 {

// A whole origin: scheme and host lower-cased, the port with the scheme's default port dropped
// (-1 when none).
struct UrlOrigin {
  std::string scheme;
  std::string host;
  int port = -1;

  bool operator==(const UrlOrigin&) const = default;
};

// The origin of a URL with a scheme and a host; null for anything else (about:, data:, an
// unparsable text).
std::optional<UrlOrigin> OriginOfUrl(const std::string& url);

// An origin text as the manifest lists it: scheme, host and optional port, optionally followed
// by "/"; null when it carries a path, query, fragment or user information.
std::optional<UrlOrigin> ParseOriginText(const std::string& text);

// The origin as a document serialises it: scheme "://" host, an IPv6 host in brackets, and
// ":" port when the port is not the scheme's default.
std::string OriginText(const UrlOrigin& origin);

}  // namespace duvo3
