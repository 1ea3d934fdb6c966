/*
 * Decides by the white list whether a requester's origin may read a target, and builds and reads
 * back the reserved route address that carries such a read. Entries travel to the web processes as
 * JSON arrays of four values and are read back with any malformed item dropped. The route mark is
 * one string per process, set through the reference its accessor returns.
 */
#include "host/common/cross_origin_whitelist.h"

#include <glib.h>

#include "host/common/trusted_origins.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

inline constexpr const char* kRouteSchemeName = "duvo-app";
inline constexpr const char* kRouteScheme = "duvo-app://";

// The host of a URL as OriginOfUrl gives it: lower case.
bool HostMatches(const CrossOriginEntry& entry, const std::string& host) {
  // An empty target domain admits any host.
  if (entry.targetDomain.empty()) return true;
  std::string domain = entry.targetDomain;
  ToLower(domain);
  if (host == domain) return true;
  // With sub-domains, host "a.example.com" and domain "example.com" give 13 > 12, and the last 12
  // characters are ".example.com", so it matches; "badexample.com" ends in "dexample.com" and does
  // not.
  return entry.allowSubdomains && host.size() > domain.size() + 1 &&
         host.compare(host.size() - domain.size() - 1, std::string::npos, "." + domain) == 0;
}

}  // namespace

bool WhitelistAdmits(const std::vector<CrossOriginEntry>& entries, const std::string& origin,
                     const std::string& targetUrl) {
  const std::optional<UrlOrigin> requester = OriginOfUrl(origin);
  const std::optional<UrlOrigin> target = OriginOfUrl(targetUrl);
  // An origin or target that does not parse is refused before any entry is looked at; an entry
  // whose source origin does not parse never equals the parsed requester.
  if (!requester || !target) return false;
  for (const CrossOriginEntry& entry : entries) {
    if (OriginOfUrl(entry.sourceOrigin) != requester) continue;
    std::string protocol = entry.targetProtocol;
    // Only scheme and host are compared, so the target's port plays no part.
    if (ToLower(protocol) == target->scheme && HostMatches(entry, target->host)) {
      return true;
    }
  }
  return false;
}

std::string CrossOriginRouteUri(const std::string& appId, const std::string& targetUrl) {
  // The target is escaped with no reserved characters allowed, so the "?", "/" and "&" of its URL
  // stay inside the one query.
  return kRouteScheme + appId + kCrossOriginRoutePath + "?" +
         TakeGChar(g_uri_escape_string(targetUrl.c_str(), nullptr, FALSE));
}

std::optional<std::string> CrossOriginRouteTarget(const std::string& appId,
                                                  const std::string& uri) {
  const std::string prefix = kRouteScheme + appId + kCrossOriginRoutePath + "?";
  // The prefix is matched without regard to case, and at least one character must follow it, so an
  // empty target gives nullopt.
  if (uri.size() <= prefix.size() ||
      g_ascii_strncasecmp(uri.c_str(), prefix.c_str(), prefix.size()) != 0) {
    return std::nullopt;
  }
  // GLib gives nothing for an escaped NUL: no address holds one.
  GCharPtr target(g_uri_unescape_string(uri.c_str() + prefix.size(), nullptr));
  if (!target) return std::nullopt;
  return std::string(target.get());
}

std::string& CrossOriginRouteMark() {
  static std::string mark;
  return mark;
}

bool IsCrossOriginRouteAddress(const std::string& uri) {
  // g_uri_parse reads a C string, so an embedded NUL would hide the rest of the address from the
  // check.
  if (uri.find('\0') != std::string::npos) return false;
  GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  // The scheme serves the route by its address's text, in any case of letters.
  GCharPtr path(g_uri_unescape_string(g_uri_get_path(parsed), nullptr));
  const bool reserved = scheme != nullptr && g_ascii_strcasecmp(scheme, kRouteSchemeName) == 0 &&
                        path && g_ascii_strcasecmp(path.get(), kCrossOriginRoutePath) == 0;
  g_uri_unref(parsed);
  return reserved;
}

Json::Value CrossOriginEntriesToJson(const std::vector<CrossOriginEntry>& entries) {
  Json::Value list(Json::arrayValue);
  for (const CrossOriginEntry& entry : entries) {
    Json::Value item(Json::arrayValue);
    item.append(entry.sourceOrigin);
    item.append(entry.targetProtocol);
    item.append(entry.targetDomain);
    item.append(entry.allowSubdomains);
    list.append(item);
  }
  return list;
}

std::vector<CrossOriginEntry> CrossOriginEntriesFromJson(const Json::Value& value) {
  std::vector<CrossOriginEntry> entries;
  if (!value.isArray()) return entries;
  for (const Json::Value& item : value) {
    // Each item must be an array of exactly four values in the order CrossOriginEntriesToJson
    // writes them; any other item is skipped, not the whole list.
    if (!item.isArray() || item.size() != 4 || !item[0].isString() || !item[1].isString() ||
        !item[2].isString() || !item[3].isBool()) {
      continue;
    }
    entries.push_back({item[0].asString(), item[1].asString(), item[2].asString(), item[3].asBool()});
  }
  return entries;
}

std::string CrossOriginListMember(const std::string& instanceId) {
  return "crossOriginWhitelist." + instanceId;
}

}  // namespace duvo3
