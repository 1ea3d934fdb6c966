#include "lib/base/private_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace duvo3 {

namespace {

void SetProblem(std::string* problem, std::string text) {
  if (problem != nullptr) *problem = std::move(text);
}

}  // namespace

std::string UserText(uid_t uid) {
  const std::string number = "uid " + std::to_string(static_cast<unsigned long>(uid));
  if (const passwd* entry = getpwuid(uid); entry != nullptr && entry->pw_name != nullptr) {
    return "user " + std::string(entry->pw_name) + " (" + number + ")";
  }
  return number;
}

std::string DescribeOwner(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  return path + " belongs to " + UserText(info.st_uid);
}

bool MakePrivateFolder(const std::string& path, std::string* problem) {
  if (path.empty()) {
    SetProblem(problem, "no folder named");
    return false;
  }
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    // Missing parents are made closed too, as the folder would be by its maker's rules.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    for (std::filesystem::path part; const auto& piece : parent) {
      part /= piece;
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) break;
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      SetProblem(problem, path + ": " + std::strerror(errno));
      return false;
    }
    if (lstat(path.c_str(), &info) != 0) {
      SetProblem(problem, path + ": " + std::strerror(errno));
      return false;
    }
  }
  // A link is never the folder: what it points to may change after the check, and closing it
  // would close whatever folder of the user's it points to.
  if (S_ISLNK(info.st_mode)) {
    SetProblem(problem, path + " is a link, not a folder");
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    SetProblem(problem, path + " is no folder; it belongs to " + UserText(info.st_uid));
    return false;
  }
  if (info.st_uid != geteuid()) {
    SetProblem(problem, DescribeOwner(path));
    return false;
  }
  if ((info.st_mode & S_ISVTX) != 0) {
    SetProblem(problem, path + " is a folder that users share");
    return false;
  }
  // mkdir's mode passes through the umask; a folder made earlier, by us or an older version,
  // may be open to others.
  if ((info.st_mode & 07777) != 0700 && chmod(path.c_str(), 0700) != 0) {
    SetProblem(problem, path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace duvo3
