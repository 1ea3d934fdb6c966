// A throw-away installation of the launcher for one test: the program and its splash picture
// in <root>/bin/, stand-in host programs where a test puts them, and the launcher process
// itself, which is killed if a test leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace duvo3::launcher::test {

class LauncherRun {
 public:
  LauncherRun();
  ~LauncherRun();
  LauncherRun(const LauncherRun&) = delete;
  LauncherRun& operator=(const LauncherRun&) = delete;

  const std::string& root() const { return root_; }
  // The launcher's folder, with its trailing "/".
  std::string bin() const { return root_ + "/bin/"; }

  // Puts the stand-in host at root + "/" + relativePath; returns the full path.
  std::string InstallHost(const std::string& relativePath);
  // Makes a folder or an empty file below the root; returns the full path.
  std::string MakeFolder(const std::string& relativePath);
  std::string MakeFile(const std::string& relativePath);
  void WriteIni(const std::string& content);
  void RemoveSplashPicture();

  // Starts the launcher with the test's environment, without DISPLAY when `withDisplay` is
  // false.
  void Start(const std::vector<std::string>& arguments, bool withDisplay = true);
  pid_t pid() const { return pid_; }
  // The exit code once the launcher has ended within `limit`; nothing while it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  // The arguments the stand-in host was started with, its program path first; nothing when
  // no host started within `limit`.
  std::optional<std::vector<std::string>> WaitForHost(std::chrono::milliseconds limit);

 private:
  std::string root_;
  std::string record_;
  pid_t pid_ = -1;
};

}  // namespace duvo3::launcher::test
