// Each test runs on settings of its own with an application id of its own, so tests never
// share a store, and leaves the shared state when it ends, which removes the application's
// objects.
#pragma once

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "host/common/shared_state.h"
#include "platform/shm/object_names.h"
#include "platform/shm/private_lock_folder.h"

namespace duvo3 {

// One private lock folder for the whole test program.
inline const auto* const kSharedStateLockFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateLockFolder);

// A process id that no process has any more: a child that has ended and been reaped (a host
// that went away).
inline std::string EndedProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return std::to_string(child);
}

class SharedStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    settings_.app_id = "state-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  }
  void TearDown() override {
    CloseAppRegistry();
    CloseReplyStore();
  }

  // Whether any segment or semaphore of the application exists.
  static bool AnyObjectLeft(const std::string& appId) {
    const std::string prefix = AppObjectPrefix(appId) + "-";
    bool found = false;
    if (DIR* dir = opendir("/dev/shm")) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 || name.rfind("sem." + prefix, 0) == 0) found = true;
      }
      closedir(dir);
    }
    return found;
  }

  // The test's own settings, the process's record while the test runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

}  // namespace duvo3
