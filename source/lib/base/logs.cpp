#include "lib/base/logs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "lib/base/files.h"
#include "lib/base/log_rotation.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Appends the record with a single write() on an O_APPEND descriptor, so records of several
// threads or processes never interleave. Errors are dropped: logging must never fail a caller.
// `written`, when given, sees the descriptor after the write, before it is closed.
void AppendRecord(const std::string& path, const std::string& record,
                  const std::function<void(int fd)>& written = nullptr) {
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
  if (written) written(fd);
  ::close(fd);
}

// Moves the application log aside once a record (written through `fd`) took it past its
// limit, and removes the log this process moved aside before.
void MoveAsideWhenOver(LogTargets& targets, const std::string& path, int fd) {
  if (!targets.app_log_size_limit) return;
  // A limit of nothing (0 or less) would move the log aside at every record and, with the file
  // moved aside before removed, keep nothing but the last record: it holds one whole message.
  const std::int64_t limit = *targets.app_log_size_limit > 0
                                 ? *targets.app_log_size_limit
                                 : static_cast<std::int64_t>(kAppLogMessageLimit);
  struct stat written {};
  if (::fstat(fd, &written) != 0 || written.st_size <= limit) return;
  static std::mutex moving;
  std::lock_guard<std::mutex> lock(moving);
  // A writer of another thread may have moved this very file aside already, and a record
  // may have started a new one since: only the file that is still at the path goes.
  struct stat current {};
  if (::stat(path.c_str(), &current) != 0 || current.st_ino != written.st_ino ||
      current.st_dev != written.st_dev) {
    return;
  }
  const std::string aside = RotatedLogPath(path, NowMillis());
  if (std::rename(path.c_str(), aside.c_str()) != 0) return;
  if (!targets.app_log_moved_aside.empty() && targets.app_log_moved_aside != aside) {
    std::remove(targets.app_log_moved_aside.c_str());
  }
  targets.app_log_moved_aside = aside;
}

// Line breaks as readers of text take them: the byte length of the break at `at`, 0 for none.
std::size_t LineBreakAt(const std::string& text, std::size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  if (c == '\n' || c == '\v' || c == '\f' || (c >= 0x1C && c <= 0x1E)) return 1;
  if (text.compare(at, 2, "\xC2\x85") == 0) return 2;
  if (text.compare(at, 3, "\xE2\x80\xA8") == 0 || text.compare(at, 3, "\xE2\x80\xA9") == 0) {
    return 3;
  }
  return 0;
}

// What a record's first line starts with: "[" + time + "] Obj:".
bool LooksLikeRecordStart(const std::string& text) {
  if (text.empty() || text[0] != '[') return false;
  std::size_t end = 0;
  while (end < text.size() && LineBreakAt(text, end) == 0) ++end;
  return text.substr(0, end).find("Obj:") != std::string::npos;
}

// The text with each line break written as `replacement`.
std::string ReplaceLineBreaks(const std::string& text, const std::string& replacement) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t length = LineBreakAt(text, i)) {
      out += replacement;
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// A text of the record's first line: each line break a blank.
std::string OneLine(const std::string& text) { return ReplaceLineBreaks(text, " "); }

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

std::string CutLogMessage(std::string message) {
  const std::size_t mark = std::char_traits<char>::length(kCutLogMessageMark);
  if (message.size() <= kAppLogMessageLimit + mark) return message;
  message.resize(Utf8PrefixLength(message, kAppLogMessageLimit));
  message += kCutLogMessageMark;
  return message;
}

std::string ContinuedLogLines(const std::string& message) {
  std::string further = ReplaceLineBreaks(message, std::string("\n") + kLogContinuation);
  return LooksLikeRecordStart(message) ? kLogContinuation + further : further;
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
    record += OneLine(first_name);
    record += "-";
    record += OneLine(second_name);
    record += "\",Level:";
    record += IntToText(level);
    record += ",Source:\"";
    record += OneLine(source);
    record += "(";
    record += IntToText(line);
    record += ")\"\n";
    record += ContinuedLogLines(CutLogMessage(std::move(message)));
    record += "\n";
    const std::string path = targets.app_log_path;
    AppendRecord(path, record, [&](int fd) { MoveAsideWhenOver(targets, path, fd); });
  } catch (...) {
  }
}

}  // namespace duvo3
