// The "duvo-app" scheme: a request of the application's own host, by one of its documents or
// a trusted origin, is answered with a file of the application folder, plain in developer
// mode and for white-listed files, otherwise decrypted with the cipher key. Any other request
// fails, so no other page receives the application's (decrypted) code.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "engine/scheme_request.h"
#include "host/common/trusted_origins.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

inline constexpr const char* kAppScheme = "duvo-app";

struct AppResource {
  std::string body;  // the answer, unless `file` is set
  // A plain file, opened: the answer is read from it in pieces as the engine asks for them, so
  // a file of any size costs the host a buffer, never the file's length in memory.
  GRef<GInputStream> file;
  std::int64_t fileLength = 0;
  std::string contentType;  // empty: not known
};

// Reads the answer's file, when it has one, to its end into its body, for a caller that
// hands the content over whole; false when the file cannot be read to its end.
bool ReadWholeBody(AppResource& resource);

// Inserts the built-in content types when the map is empty.
void FillBuiltInContentTypes(std::map<std::string, std::string>& contentTypes);

// The content type of a file path from the text after its last "." ("text/html" without any
// "."; empty when the map does not know the extension).
std::string MimeTypeForExtension(const std::string& path,
                                 const std::map<std::string, std::string>& contentTypes);

// The file a URL path (as the URL carries it, percent escapes included) names inside
// `appFolder`, decoded once; null when the path is empty or "/", holds a NUL, a ".." part or
// an absolute path, or when the file it resolves to (links followed) is not a regular file
// inside the folder. Returns the relative path (with "/") and the resolved full path.
struct AppFilePath {
  std::string relative;
  std::string full;
};
std::optional<AppFilePath> ResolveAppFilePath(const std::string& appFolder,
                                              const std::string& urlPath);

class AppSchemeHandlerFactory {
 public:
  struct Settings {
    std::string appFolder;
    bool devMode = true;
    std::vector<std::string> whiteList;  // masks, "/" or "\\" as separators
    std::string cipherKey;
    std::map<std::string, std::string> contentTypes;
    std::string appId;                        // the only host served
    std::vector<std::string> trustedOrigins;  // origin texts as the manifest lists them
    // What a routed read carries in kCrossOriginMarkHeader; empty: the reserved address
    // answers nobody.
    std::string routeMark;
  };

  // Takes the settings from the application values (they do not change after start-up) and
  // fills ContentTypeMap with the built-in types when it is still empty.
  AppSchemeHandlerFactory();
  explicit AppSchemeHandlerFactory(Settings settings);

  // Whether a request of `uri` is served: its host must be the application id, and a requester
  // that the request names (the Origin header, else the Referer) must be the application's
  // own origin or a trusted one; "null" (an opaque origin) is no requester that is served. A
  // request that names none is served: the engine names no requester for the application's
  // own documents (it sends no Referer from a document that is not HTTP), and documents of
  // other schemes cannot send one at all (the scheme is display isolated, WebContext).
  bool Serves(const std::string& uri, const std::optional<std::string>& origin,
              const std::optional<std::string>& referer) const;

  // The answer to a request of `urlPath`; null when the request fails. Reads files only, so
  // it may run on any thread.
  std::optional<AppResource> Load(const std::string& urlPath) const;

  // Answers the request (a refused one with an error, without reading anything): the file is
  // read (and decrypted) on a worker thread, so a large file does not hold up the main loop,
  // and the request is finished back on the main thread. A request of the reserved address of
  // white-listed reads goes to the host's fetch only with the route's mark; without it, it is
  // answered 403 under "Content-Security-Policy: sandbox", its body never read.

  void Create(SchemeRequest request) const;

 private:
  Settings settings_;
  TrustedOrigins trusted_;
};

}  // namespace duvo3
