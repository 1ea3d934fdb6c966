// The host log and the application log: append-only, one record per write, errors swallowed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
  // The application log's size limit (none: no limit). A record that takes the log past it
  // moves the log aside (RotatedLogPath) and the next record starts a new one. Of the logs
  // moved aside while the process runs only the latest is kept, so that pages logging without
  // end fill at most about twice the limit.
  std::optional<std::int64_t> app_log_size_limit;
  std::string app_log_moved_aside;  // the latest one this process moved aside
};
// Points the logs at `targets` (null: back to the logs' own record). `targets` must outlive
// its use.
void UseLogTargets(LogTargets* targets);
LogTargets& CurrentLogTargets();

// Appends "[" + NowText() + "] " + message + "\n" to the host log path (filled when empty).
void WriteHostLog(const std::string& message, bool from_utf8 = false);
// The longest message the application log keeps whole, in bytes: a longer one keeps this much
// (whole characters) followed by kCutLogMessageMark.
inline constexpr std::size_t kAppLogMessageLimit = 65536;
inline constexpr const char* kCutLogMessageMark = " [cut]";
// The message as the application log keeps it: a message longer than the limit and the mark
// together is cut (so a message that was cut once stays as it is).
std::string CutLogMessage(std::string message);

// What the application log starts each further line of a message with, so that no line of a
// message reads as a record's first line; the message's first line gets it too when it looks
// like one (it starts with "[" and names an "Obj:").
inline constexpr const char* kLogContinuation = "\t";
// The message with each line break (CR LF, LF, CR, VT, FF, FS, GS, RS, NEL, LS, PS: whatever a
// reader may take for one) written as LF followed by kLogContinuation.
std::string ContinuedLogLines(const std::string& message);

// Appends the two-line console record to the application log path (filled when empty from
// the fallback), the message cut and continued as above, line breaks in the names and the
// source written as blanks; then moves the log aside when the record took it past its limit.
// Does not create folders.
void WriteAppLog(std::string first_name, std::string second_name, std::string source,
                 std::string message, std::int32_t level, std::int32_t line);

}  // namespace duvo3
