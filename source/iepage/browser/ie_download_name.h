// The file name an IE page reports for a download, derived from the response's headers alone:
// the engine has them already, so the server is never asked a second time.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace duvo3 {

// A disposition's name or a content type as long as this or longer is not read: such a line
// counts as absent (a long name falls back on the content type's GUID name).
inline constexpr std::size_t kDownloadNameLimit = 3000;
inline constexpr std::size_t kDownloadTypeLimit = 132;

// Each header is read as its line "name:value" with every blank removed and every byte in
// lower case, in the order given. The first "content-disposition:attachment;filename=" line
// gives the name (up to the next white space), its double quotes removed and only its base
// name kept (no folder parts); without one, a content type of at least 12 characters that
// begins with "application/" gives a new GUID text followed by the extension that
// `extensionsByType` has for the content type exactly as read (parameters included), or
// ".unknown". Anything else, an inline disposition or one that names the file only in its
// extended form ("filename*=") gives "".
std::string IeDownloadName(const std::vector<std::pair<std::string, std::string>>& headers,
                           const std::map<std::string, std::string>& extensionsByType);

}  // namespace duvo3
