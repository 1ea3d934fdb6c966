/*
 * Builds the timestamped name a log is moved aside to, and renames the log there once its size is
 * above the limit.
 */
#include "lib/base/log_rotation.h"

#include <sys/stat.h>

#include "lib/base/files.h"

namespace duvo3 {

std::string RotatedLogPath(const std::string& path, std::uint64_t millis) {
  // A path shorter than four characters gives an empty stem, so the result is just "-" + millis +
  // ".log".
  std::string stem = path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
  // std::to_string never groups digits, whatever the locale says.
  return stem + "-" + std::to_string(millis) + ".log";
}

bool RotateLogIfOver(const std::string& path, std::int64_t limit, std::uint64_t millis) {
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  if (static_cast<std::int64_t>(info.st_size) <= limit) return false;
  return ShellRename(path, RotatedLogPath(path, millis)) == 0;
}

}  // namespace duvo3
