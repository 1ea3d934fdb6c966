#include "iepage/browser/ie_download_name.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "lib/base/content_types.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

inline constexpr std::string_view kDispositionPrefix = "content-disposition:attachment;filename=";
inline constexpr std::string_view kContentTypePrefix = "content-type:";
inline constexpr std::string_view kApplicationPrefix = "application/";

std::string HeaderLine(const std::string& name, const std::string& value) {
  std::string line;
  for (char c : name + ":" + value) {
    if (c != ' ') line += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return line;
}

// The word after `prefix` in the line, up to the next white space; none when the line does not
// begin with the prefix, the word is empty or as long as `limit`.
std::optional<std::string> WordAfter(const std::string& line, std::string_view prefix,
                                     std::size_t limit) {
  if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::size_t end = prefix.size();
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  std::string word = line.substr(prefix.size(), end - prefix.size());
  if (word.empty() || word.size() >= limit) return std::nullopt;
  return word;
}

// The server's name without its quotes and without any folder: a name that leads out of the
// download folder is no name.
std::string BaseName(std::string name) {
  ReplaceAll(name, "\"", "");
  return SafeDownloadFileName(name).value_or(std::string());
}

}  // namespace

std::string IeDownloadName(const std::vector<std::pair<std::string, std::string>>& headers,
                           const std::map<std::string, std::string>& extensionsByType) {
  std::optional<std::string> contentType;
  for (const auto& [name, value] : headers) {
    const std::string line = HeaderLine(name, value);
    if (std::optional<std::string> file = WordAfter(line, kDispositionPrefix, kDownloadNameLimit)) {
      return BaseName(*file);
    }
    if (!contentType) contentType = WordAfter(line, kContentTypePrefix, kDownloadTypeLimit);
  }
  if (!contentType || contentType->compare(0, kApplicationPrefix.size(), kApplicationPrefix) != 0) {
    return std::string();
  }
  auto found = extensionsByType.find(*contentType);
  return NewGuidText() + (found != extensionsByType.end() ? found->second : kUnknownContentExtension);
}

}  // namespace duvo3
