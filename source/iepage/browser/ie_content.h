// What an IE page shows for its url option: nothing, a file of the application folder, or a
// navigation; and how such a file is read. Free of the toolkit.
#pragma once

#include <optional>
#include <string>

#include "host/browser/app_scheme.h"

namespace duvo3 {

enum class IeLoadKind { kNothing, kAppContent, kNavigate };

struct IeLoad {
  IeLoadKind kind = IeLoadKind::kNothing;
  std::string url;  // normalised (NormalizePageUrl): a relative path names an application file
};

// The path of the application file that `url` names: what follows "duvo-app://" + `appId` + "/"
// (scheme and id in any case) at the very start of the URL, without query and fragment. Null
// for any other URL, also one that carries such an address further on (in its query, say):
// that URL is another origin's, which must never show the application's file as its own.
std::optional<std::string> AppFilePath(const std::string& url, const std::string& appId);

// An empty url and "http:///" load nothing; a url that names a file of this application
// (AppFilePath, a relative path once normalised) is shown from that file; any other is
// navigated to.
IeLoad IeLoadOf(std::string url);

// The file the application URL names (AppFilePath), read as the application scheme serves it
// (plain in developer mode, else decrypted) from the factory's application folder. Null when
// the URL names no file of the application or the path leaves the folder (a ".." part, an
// absolute path, a link out of it) or names no readable file. The process's current folder
// plays no part.
std::optional<AppResource> ReadIePageContent(const AppSchemeHandlerFactory& files,
                                             const std::string& url, const std::string& appId);

}  // namespace duvo3
