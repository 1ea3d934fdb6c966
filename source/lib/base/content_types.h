// Content types by file extension, and the URLs that pages are loaded from.
#pragma once

#include <map>
#include <string>

namespace duvo3 {

inline constexpr const char* kContentTypeFileName = "contentType.properties";
inline constexpr const char* kAboutBlank = "about:blank";
inline constexpr const char* kAppSchemePrefix = "duvo-app://";
inline constexpr const char* kFileSchemePrefix = "file://";
// Downloads named after a content type the table gives no extension for end in this.
inline constexpr const char* kUnknownContentExtension = ".unknown";

// Reads program_folder + "contentType.properties" into `types` (first entry of a key wins,
// keys already there stay) and returns a copy of the map.
std::map<std::string, std::string> LoadContentTypes(const std::string& program_folder,
                                                    std::map<std::string, std::string>& types);
// A fresh map from content type to the first extension of its line.
std::map<std::string, std::string> LoadExtensionsByContentType(const std::string& program_folder);

// The URL of a browser window or page, and of an IE page too: "" -> "about:blank"; "\\" ->
// "/"; a URL with ":" stays; an absolute path becomes a file URL; anything else is a path
// inside the application. `app_id` names the application in the application scheme.
void NormalizePageUrl(std::string& url, const std::string& app_id);

}  // namespace duvo3
