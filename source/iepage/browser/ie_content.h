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

// An empty url and "http:///" load nothing; a url of the application scheme ("duvo-app://")
// is shown from the file it names; any other is navigated to.
IeLoad IeLoadOf(std::string url);

// The file the application URL names, read as the application scheme serves it (plain in
// developer mode, else decrypted) from the factory's application folder: the part of `url`
// after "duvo-app://" + `appId` + "/", without query and fragment. Null when the URL lacks
// that prefix or the path leaves the folder (a ".." part, an absolute path, a link out of it)
// or names no readable file. The process's current folder plays no part.
std::optional<AppResource> ReadIePageContent(const AppSchemeHandlerFactory& files,
                                             const std::string& url, const std::string& appId);

}  // namespace duvo3
