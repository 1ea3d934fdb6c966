#include "lib/archive/item_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/base/staged_files.h"

namespace duvo3 {

std::optional<std::vector<std::string>> SplitItemPath(const std::string& item_path) {
  if (!item_path.empty() && (item_path[0] == '/' || item_path[0] == '\\')) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto finish = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : item_path) {
    if (c == '/' || c == '\\') {
      if (!finish()) return std::nullopt;
    } else {
      part.push_back(c);
    }
  }
  if (!finish()) return std::nullopt;
  return parts;
}

std::string JoinItemPath(const std::string& folder, const std::vector<std::string>& parts) {
  std::string path = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

PlaceResult MakeItemFolders(const std::string& folder, const std::vector<std::string>& parts, std::size_t count,
                            std::vector<std::string>* made) {
  std::string path = folder;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
      if (S_ISLNK(info.st_mode)) return PlaceResult::kRefused;
      if (!S_ISDIR(info.st_mode)) return PlaceResult::kFailed;
      continue;
    }
    if (errno != ENOENT) return PlaceResult::kFailed;
    if (mkdir(path.c_str(), 0777) == 0) {
      if (made) made->push_back(path);
    } else if (errno != EEXIST) {
      return PlaceResult::kFailed;
    }
    // Someone may have put a link there between the look and the mkdir.
    if (lstat(path.c_str(), &info) != 0) return PlaceResult::kFailed;
    if (S_ISLNK(info.st_mode)) return PlaceResult::kRefused;
    if (!S_ISDIR(info.st_mode)) return PlaceResult::kFailed;
  }
  return PlaceResult::kOk;
}

int CreateItemFile(const std::string& folder, const std::vector<std::string>& parts, PlaceResult& result,
                   std::string& temp_path) {
  result = PlaceResult::kFailed;
  if (parts.empty()) return -1;
  const std::string path = JoinItemPath(folder, parts);
  struct stat info;
  // A folder cannot be replaced by a file; a file or a link can (a link itself, never what it
  // points to). Replacing needs no write permission on the file, so a read-only file is
  // replaced as well.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return -1;
  const std::size_t slash = path.rfind('/');
  int fd = CreateTempFileIn(slash == std::string::npos ? std::string() : path.substr(0, slash), temp_path);
  if (fd < 0) return -1;
  result = PlaceResult::kOk;
  return fd;
}

}  // namespace duvo3
