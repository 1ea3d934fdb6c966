#include "lib/archive/private_temp_folder.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace duvo3 {

PrivateTempFolder::~PrivateTempFolder() {
  if (!created_) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);  // removes links, never what they point to
}

bool PrivateTempFolder::Create() {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (mkdir(path_.c_str(), 0700) != 0) return false;
  created_ = true;
  // mkdir's mode passes through the umask, which may leave even the owner without rights.
  return chmod(path_.c_str(), 0700) == 0;
}

}  // namespace duvo3
