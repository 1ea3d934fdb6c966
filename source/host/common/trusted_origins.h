// Which documents may reach the host's objects: those of the application's own origin
// ("duvo-app://" + application id) and those of origins the application lists as trusted.
//
// Every other document (a web site shown in a window, a third-party iframe, an about:blank,
// data: or blob: document) gets none of the objects, because with them a script could reach
// files, processes and the registry of the user.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/base/url_origin.h"

namespace duvo3 {

class TrustedOrigins {
 public:
  TrustedOrigins() = default;
  // Origin texts that cannot be parsed are left out.
  TrustedOrigins(const std::string& appId, const std::vector<std::string>& listed);

  // Whether the origin of `url` is the application's own or a listed one. A document whose
  // origin is not its address's is named by its serialised origin instead (ViewDocuments), which
  // is judged as it is: "null" (opaque) never passes. The reserved address of white-listed
  // reads (host/common/cross_origin_whitelist.h) is no document of the application's.
  bool Trusts(const std::string& url) const;
  // Whether a document gets the host's objects. `origin` is the document's own security
  // origin as the document reports it ("null" when opaque: a sandboxed frame, whether by
  // attribute or by a "Content-Security-Policy: sandbox" header). The document's URL must be
  // of that same origin too, so documents that inherit their origin (about:blank, about:srcdoc,
  // blob:) stay without objects, and an opaque origin never passes; nor does a document at
  // the reserved address of white-listed reads, whatever origin the engine gave it.
  bool TrustsDocument(const std::string& url, const std::string& origin) const;
  // Whether `url` is one of the application's own ("duvo-app://" + application id).
  bool IsApplicationUrl(const std::string& url) const;
  const std::vector<UrlOrigin>& origins() const { return origins_; }

 private:
  bool Contains(const UrlOrigin& origin) const;

  std::vector<UrlOrigin> origins_;
  std::optional<UrlOrigin> application_;
};

}  // namespace duvo3
