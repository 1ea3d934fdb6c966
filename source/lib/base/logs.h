// The host log and the application log: append-only, one record per write, errors swallowed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lib/base/files.h"

namespace duvo3 {

inline constexpr const char* kHostLogFileName = "duvo3.log";

// The host log's default path: the program folder's "duvo3.log", or, when the program folder
// is not writable, "duvo3.log" in $XDG_STATE_HOME/duvo3 (default ~/.local/state/duvo3), whose
// folder is then made.
std::string DefaultHostLogPath(const std::string& program_folder = GetExeFolder());
// The per-user folder of the host log when the program folder is not writable (with "/").
std::string HostLogFallbackFolder();

// Where the two logs go. The process's settings own the record and point the logs at it; until
// then the logs write to a record of their own.
struct LogTargets {
  std::string host_log_path;  // filled with DefaultHostLogPath() when empty
  std::string app_log_path;   // filled with app_log_fallback() when empty
  std::function<std::string()> app_log_fallback;
};
// Points the logs at `targets` (null: back to the logs' own record). `targets` must outlive
// its use.
void UseLogTargets(LogTargets* targets);
LogTargets& CurrentLogTargets();

// Appends "[" + NowText() + "] " + message + "\n" to the host log path (filled when empty).
void WriteHostLog(const std::string& message, bool from_utf8 = false);
// Appends the two-line console record to the application log path (filled when empty from
// the fallback). Does not create folders.
void WriteAppLog(std::string first_name, std::string second_name, std::string source,
                 std::string message, std::int32_t level, std::int32_t line);

}  // namespace duvo3
