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

// Reads ExeFolder() + "contentType.properties" into ContentTypeMap() (first entry of a key
// wins) and returns a copy of the map.
std::map<std::string, std::string> LoadContentTypes();
// A fresh map from content type to the first extension of its line.
std::map<std::string, std::string> LoadExtensionsByContentType();

// The URL of a browser window or page: "" -> "about:blank"; "\\" -> "/"; a URL with ":" stays;
// an absolute path becomes a file URL; anything else is a path inside the application.
void NormalizePageUrl(std::string& url);
// The URL of an IE-style page; only paths that exist on disk are rewritten.
void NormalizeResourceUrl(std::string& url);

}  // namespace duvo3
