// What "launcher.ini" beside the launcher says: which host program to start, for which
// application, and whether to show the loading splash.
#pragma once

#include <string>

namespace duvo3::launcher {

struct LauncherConfig {
  // The host program to start; empty when the chosen one does not exist.
  std::string programPath;
  // Passed as "--app="; the launcher's folder (with its trailing "/") unless the file names
  // an existing folder.
  std::string appPath;
  // Passed as "--manifest=" when not empty.
  std::string manifestPath;
  // "0" reports a missing host program in a message box.
  std::string silent = "1";
  // "1" shows the loading splash.
  std::string isShowLoading = "0";
  // "2" starts the previous major version; "3" when the file gives nothing; empty without
  // the file.
  std::string start;
  // The splash's lifetime in milliseconds.
  int endTime = 10000;
};

// Reads `folder` + "launcher.ini"; `folder` is the launcher's own, with its trailing "/".
// A missing file or key leaves the default; a path value naming nothing that exists is
// ignored. Never fails.
LauncherConfig ReadLauncherConfig(const std::string& folder);

}  // namespace duvo3::launcher
