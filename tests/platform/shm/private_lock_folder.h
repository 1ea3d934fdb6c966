// Points the lock files of the tests' applications at a private folder that is removed at
// the end, so test runs leave nothing in the user's runtime folder.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace duvo3 {

class PrivateLockFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char folder[] = "/tmp/duvo3-locks-XXXXXX";
    if (mkdtemp(folder)) {
      folder_ = folder;
      setenv("XDG_RUNTIME_DIR", folder, 1);
    }
  }
  void TearDown() override {
    if (folder_.empty()) return;
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') unlink((folder_ + "/" + entry->d_name).c_str());
      }
      closedir(dir);
    }
    rmdir(folder_.c_str());
  }

 private:
  std::string folder_;
};

}  // namespace duvo3
