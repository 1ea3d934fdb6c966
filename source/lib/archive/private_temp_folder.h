// A temporary folder that only its owner can enter, removed with its content when it goes.
#pragma once

#include <string>

namespace duvo3 {

class PrivateTempFolder {
 public:
  explicit PrivateTempFolder(std::string path) : path_(std::move(path)) {}
  ~PrivateTempFolder();
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  // Makes the missing parent folders and the folder itself with mode 0700, whatever the umask.
  // False when the folder cannot be made, also when something already stands at the path (it is
  // then left alone).
  bool Create();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool created_ = false;
};

}  // namespace duvo3
