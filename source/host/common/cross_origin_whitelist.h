// The application's cross-origin white list: which documents may read which other sites.
//
// WebKit's own allow list is a grant to a whole web process that it never takes back, so the
// host does not use it. Instead the web extension sends a page's cross-origin request for a
// white-listed target to a reserved address of the application's scheme, and the host answers
// it by fetching the target itself, for a requester whose origin an entry names, and refuses
// every other (an opaque origin, "null", is nobody's). The extension routes by the list as
// the host last published it; only the host's own list decides, so an entry it took back
// admits nobody from the next request on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

namespace duvo3 {

struct CrossOriginEntry {
  std::string sourceOrigin;
  std::string targetProtocol;
  std::string targetDomain;
  bool allowSubdomains = false;

  bool operator==(const CrossOriginEntry&) const = default;
};

// The path of the application's scheme that carries a routed request; its query is the
// target's URL, percent-escaped.
inline constexpr const char* kCrossOriginRoutePath = "/.duvo3-cross-origin";

// The header in which a document's own fetch or XMLHttpRequest gives the web extension the
// one-time token of a read it may route (host/renderer/script_reads.h), and the header
// with which the extension marks a request it routed: its value is the host's mark
// (CrossOriginRouteMark). The extension takes both out of every request, so a page's own
// copies never reach a target or the host; the host refuses whatever reaches the reserved
// address without its mark.
inline constexpr const char* kCrossOriginReadHeader = "X-Duvo3-Read";
inline constexpr const char* kCrossOriginMarkHeader = "X-Duvo3-Route";

// The host's mark: random for each run of the host, handed to its web processes with their
// initialisation data; empty (nothing routed) until set.
std::string& CrossOriginRouteMark();

// Whether `uri` is a reserved address of the application scheme (any query): no document
// there belongs to the application, whatever origin the engine gave it.
bool IsCrossOriginRouteAddress(const std::string& uri);

// The header of a routed read that names its credentials mode as the page gave it ("include",
// "same-origin", "omit"). The target is always of another origin than the reader, so only
// "include" reads with cookies; a read without the header reads without them.
inline constexpr const char* kCrossOriginCredentialsHeader = "X-Duvo3-Credentials";
inline constexpr const char* kCrossOriginWithCredentials = "include";

// Whether a document of `origin` (as the request's Origin header names it) may read
// `targetUrl`: an entry's source origin is that origin, its protocol the target's and its
// domain the target's host (any host when empty; sub-domains too when it allows them), on
// any port.
bool WhitelistAdmits(const std::vector<CrossOriginEntry>& entries, const std::string& origin,
                     const std::string& targetUrl);

// The reserved address of the application `appId` that carries a request of `targetUrl`, and
// back: the target of such an address (null for any other address).
std::string CrossOriginRouteUri(const std::string& appId, const std::string& targetUrl);
std::optional<std::string> CrossOriginRouteTarget(const std::string& appId,
                                                  const std::string& uri);

// The list as the host publishes it for the web processes, and as they read it (what is not
// an entry is left out).
Json::Value CrossOriginEntriesToJson(const std::vector<CrossOriginEntry>& entries);
std::vector<CrossOriginEntry> CrossOriginEntriesFromJson(const Json::Value& value);

// The member of the application's shared record under which a running instance publishes its
// list (each instance its own).
std::string CrossOriginListMember(const std::string& instanceId);

}  // namespace duvo3
