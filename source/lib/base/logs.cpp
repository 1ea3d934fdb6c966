#include "lib/base/logs.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Appends the record with a single write() on an O_APPEND descriptor, so records of several
// threads or processes never interleave. Errors are dropped: logging must never fail a caller.
void AppendRecord(const std::string& path, const std::string& record) {
  if (path.empty()) return;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const char* data = record.data();
  std::size_t left = record.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::atomic<LogTargets*>& TargetsInUse() {
  static std::atomic<LogTargets*> targets{nullptr};
  return targets;
}

}  // namespace

void UseLogTargets(LogTargets* targets) { TargetsInUse().store(targets); }

LogTargets& CurrentLogTargets() {
  static LogTargets own;
  LogTargets* targets = TargetsInUse().load();
  return targets != nullptr ? *targets : own;
}

std::string HostLogFallbackFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Relative values are invalid by the base-directory rules and are ignored.
  std::string base = state != nullptr && state[0] == '/' ? std::string(state)
                                                          : HomeFolder() + "/.local/state";
  return base + "/duvo3/";
}

std::string DefaultHostLogPath(const std::string& program_folder) {
  if (!program_folder.empty()) {
    std::string path = program_folder + kHostLogFileName;
    if (::access(program_folder.c_str(), W_OK) == 0 || ::access(path.c_str(), W_OK) == 0) {
      return path;
    }
  }
  // An installed program's folder is not the user's to write: keep the log per user instead.
  std::string fallback = HostLogFallbackFolder();
  if (!FileExists(fallback)) MakeDirs(fallback.substr(0, fallback.size() - 1));
  return fallback + kHostLogFileName;
}

void WriteHostLog(const std::string& message, bool from_utf8) {
  try {
    std::string text = from_utf8 ? NormalizeUtf8(message) : message;
    LogTargets& targets = CurrentLogTargets();
    if (targets.host_log_path.empty()) targets.host_log_path = DefaultHostLogPath();
    AppendRecord(targets.host_log_path, "[" + NowText() + "] " + text + "\n");
  } catch (...) {
  }
}

void WriteAppLog(std::string first_name, std::string second_name, std::string source,
                 std::string message, std::int32_t level, std::int32_t line) {
  try {
    LogTargets& targets = CurrentLogTargets();
    if (targets.app_log_path.empty() && targets.app_log_fallback) {
      targets.app_log_path = targets.app_log_fallback();
    }
    std::string record;
    record += "[";
    record += NowText();
    record += "] Obj:\"";
    record += first_name;
    record += "-";
    record += second_name;
    record += "\",Level:";
    record += IntToText(level);
    record += ",Source:\"";
    record += source;
    record += "(";
    record += IntToText(line);
    record += ")\"\n";
    record += message;
    record += "\n";
    AppendRecord(targets.app_log_path, record);
  } catch (...) {
  }
}

}  // namespace duvo3
