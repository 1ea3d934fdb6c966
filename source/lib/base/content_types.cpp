#include "lib/base/content_types.h"

#include <unistd.h>

#include <fstream>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

struct ContentTypeLine {
  std::string content_type;
  std::string extensions;  // field 2, trimmed as a whole
};

// Reads the valid lines of the table; a missing file gives none.
std::vector<ContentTypeLine> ReadContentTypeTable(const std::string& program_folder) {
  std::vector<ContentTypeLine> lines;
  std::string path = program_folder + kContentTypeFileName;
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The table may have been written with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields = SplitByChar(line, '\t');
    if (fields.size() < 3) continue;
    Trim(fields[1]);
    Trim(fields[2]);
    if (fields[1].empty() || fields[2].empty()) continue;
    lines.push_back({fields[1], fields[2]});
  }
  return lines;
}

bool IsAbsolutePath(const std::string& url) { return !url.empty() && url[0] == '/'; }

}  // namespace

std::map<std::string, std::string> LoadContentTypes(const std::string& program_folder,
                                                    std::map<std::string, std::string>& types) {
  for (const ContentTypeLine& line : ReadContentTypeTable(program_folder)) {
    for (std::string extension : SplitByChar(line.extensions, ',')) {
      Trim(extension);
      if (extension.empty()) continue;
      types.emplace(extension, line.content_type);  // the first line naming a key wins
    }
  }
  return types;
}

std::map<std::string, std::string> LoadExtensionsByContentType(const std::string& program_folder) {
  std::map<std::string, std::string> extensions;
  for (const ContentTypeLine& line : ReadContentTypeTable(program_folder)) {
    std::size_t comma = line.extensions.find(',');
    extensions.emplace(line.content_type, comma == std::string::npos
                                              ? line.extensions
                                              : line.extensions.substr(0, comma));
  }
  return extensions;
}

void NormalizePageUrl(std::string& url, const std::string& app_id) {
  if (url.empty()) {
    url = kAboutBlank;
    return;
  }
  ReplaceAll(url, "\\", "/");
  if (url.find(':') != std::string::npos) return;
  // An absolute path names a file on disk, as a drive path would elsewhere.
  if (IsAbsolutePath(url)) {
    url = kFileSchemePrefix + url;
    return;
  }
  url = kAppSchemePrefix + app_id + "/" + url;
}

}  // namespace duvo3
