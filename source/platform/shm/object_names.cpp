#include "platform/shm/object_names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace duvo3 {

std::uint64_t HashAppId(const std::string& appId) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : appId) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string AppObjectPrefix(const std::string& appId) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(HashAppId(appId)));
  return "duvo3-" + std::to_string(static_cast<unsigned long>(geteuid())) + "-" + hex;
}

std::string AppObjectName(const std::string& appId, const std::string& tag) {
  return "/" + AppObjectPrefix(appId) + "-" + tag;
}

std::string LockFileFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == geteuid()) {
    return runtime;
  }
  return "/dev/shm";
}

}  // namespace duvo3
