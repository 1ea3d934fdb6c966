// A file of this fuzzer's own holding the current input, for readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace duvo3::fuzz {

// Rewrites the file with `content` and returns its path. The file is made on the first call in
// the temporary folder and removed when the fuzzer ends.
inline const std::string& FileWith(const std::string& content) {
  static const std::string path = [] {
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/duvo3-fuzz-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    static std::string removed;
    removed = name;
    std::atexit([] { std::remove(removed.c_str()); });
    return name;
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
    std::abort();
  }
  std::fclose(file);
  return path;
}

}  // namespace duvo3::fuzz
