#include "platform/ini/ini_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/base/files.h"
#include "platform/ini/ini_document.h"
#include "platform/names/names_equal.h"

namespace duvo3 {
namespace {

constexpr const char* kNewLine = "\r\n";

// One line of the file: where its text starts, how long the text is, and where the next line
// starts (after its CR LF, LF or CR).
struct LineSpan {
  std::size_t start;
  std::size_t length;
  std::size_t next;
};

std::vector<LineSpan> SplitLines(const std::string& text) {
  std::vector<LineSpan> lines;
  // The reader skips a UTF-8 byte-order mark, so the first line starts after it.
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({pos, text.size() - pos, text.size()});
      break;
    }
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({pos, end - pos, next});
    pos = next;
  }
  return lines;
}

// Ends the text with a line break unless it is empty or has one.
std::string WithFinalLineBreak(const std::string& text) {
  if (text.empty() || text.back() == '\n' || text.back() == '\r') return text;
  return text + kNewLine;
}

bool ReadAll(int fd, std::string& out) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  out.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
    if (n == 0) break;  // the file got shorter under a writer that ignores the lock
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

bool ReplaceContent(int fd, const std::string& text) {
  if (::ftruncate(fd, 0) != 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SetIniValue(const std::string& text, const std::string& section,
                        const std::string& key, const std::string& value) {
  const std::string newLine = key + "=" + value;
  const std::string wantedSection = ClassifyIniLine("[" + section + "]").name;
  const std::string wantedKey = ClassifyIniLine(key + "=").name;
  const std::vector<LineSpan> lines = SplitLines(text);

  std::optional<std::size_t> anchor;  // the section's last key line, else its header line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineSpan& span = lines[i];
    IniLine line = ClassifyIniLine(std::string_view(text).substr(span.start, span.length));
    if (line.kind == IniLine::Kind::kSection) {
      // Only the first section of the name is read, so only that one is written.
      if (anchor) break;
      if (NamesEqualIgnoringCase(line.name, wantedSection)) anchor = i;
      continue;
    }
    if (!anchor || line.kind != IniLine::Kind::kKey) continue;
    if (NamesEqualIgnoringCase(line.name, wantedKey)) {
      return text.substr(0, span.start) + newLine + text.substr(span.start + span.length);
    }
    anchor = i;
  }
  if (anchor) {
    const std::size_t after = lines[*anchor].next;
    return WithFinalLineBreak(text.substr(0, after)) + newLine + kNewLine + text.substr(after);
  }
  return WithFinalLineBreak(text) + "[" + section + "]" + kNewLine + newLine + kNewLine;
}

bool WriteIniString(const std::string& path, const std::string& section,
                    const std::string& key, const std::string& value) {
  // Only a regular file: a FIFO would open and then wait on its first read for ever.
  int fd = OpenRegularFile(DiskPath(path), O_RDWR | O_CREAT);
  if (fd < 0) return false;
  bool ok = false;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) continue;
  std::string text;
  // A UTF-16 file would need every line rewritten in its encoding; it is left untouched.
  if (ReadAll(fd, text) && text.compare(0, 2, "\xFF\xFE") != 0) {
    std::string changed = SetIniValue(text, section, key, value);
    ok = changed == text || ReplaceContent(fd, changed);
  }
  // Closing the descriptor ends the lock.
  ok = ::close(fd) == 0 && ok;
  return ok;
}

}  // namespace duvo3
