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
#include "lib/base/text.h"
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

constexpr char kUtf16Mark[] = "\xFF\xFE";

bool IsUtf16(const std::string& text) { return text.compare(0, 2, kUtf16Mark) == 0; }

// The UTF-16LE text after its byte-order mark as UTF-8, where a surrogate without its partner
// keeps its own three-byte form, so that FromUtf8 gives back every other line unit for unit. An
// odd last byte is handed back in `odd`.
std::string Utf16ToUtf8(const std::string& text, std::string& odd) {
  std::string out;
  std::size_t i = 2;
  auto unit = [&](std::size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(text[at]) |
                                 (static_cast<unsigned char>(text[at + 1]) << 8));
  };
  for (; i + 1 < text.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < text.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  odd = text.substr(i);
  return out;
}

// UTF-8 (with the surrogate forms Utf16ToUtf8 makes) as UTF-16LE; a byte that starts no
// character becomes U+FFFD.
std::string Utf8ToUtf16(const std::string& text) {
  std::u16string units;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      whole = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!whole || c < smallest[length] || c > 0x10FFFF) {
      AppendUtf16(units, 0xFFFD);
      ++i;
      continue;
    }
    AppendUtf16(units, c);
    i += length;
  }
  std::string out;
  out.reserve(2 * units.size());
  for (const char16_t u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The file text with the value set, in the file's own encoding: a UTF-16 file (its byte-order
// mark first) is changed as text and written back as UTF-16LE with its mark.
std::string ChangedFileText(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value) {
  if (!IsUtf16(text)) return SetIniValue(text, section, key, value);
  std::string odd;
  const std::string decoded = Utf16ToUtf8(text, odd);
  const std::string changed = SetIniValue(decoded, section, key, value);
  if (changed == decoded) return text;
  return kUtf16Mark + Utf8ToUtf16(changed) + odd;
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
  const std::string disk_path = DiskPath(path);
  // A writer that held the lock before this one may have put a new file in the old one's place:
  // then that file is the one to change. Each new round means another writer got its value in,
  // so the bound is only a guard against a file that is replaced for ever.
  for (int round = 0; round < 10000; ++round) {
    // Only a regular file: a FIFO would open and then wait on its first read for ever.
    int fd = OpenRegularFile(disk_path, O_RDWR | O_CREAT);
    if (fd < 0) return false;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(disk_path.c_str(), &named) == 0 &&
        (held.st_ino != named.st_ino || held.st_dev != named.st_dev)) {
      ::close(fd);
      continue;
    }
    bool ok = false;
    std::string text;
    if (ReadAll(fd, text)) {
      const std::string changed = ChangedFileText(text, section, key, value);
      // A new file takes the old one's place only when all of it was written.
      ok = changed == text || ReplaceFileContent(disk_path, changed);
    }
    // Closing the descriptor ends the lock.
    ok = ::close(fd) == 0 && ok;
    return ok;
  }
  return false;
}

}  // namespace duvo3
