/*
 * Builds the operating system's display name from os-release text and the kernel release from
 * uname. The parsing is kept apart from the file reads, so it works on any text given to it.
 */
#include "lib/sysinfo/linux_names.h"

#include <sys/utsname.h>

#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

// Shell-style value: double quotes with backslash escapes, single quotes verbatim, or bare.
std::string Unquote(const std::string& value) {
  // A single-quoted value keeps its inner text verbatim: 'My OS' gives My OS.
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    return value.substr(1, value.size() - 2);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash makes the next character literal, unless that character is the closing quote:
      // "a\"b" gives a"b.
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      out += value[i];
    }
    return out;
  }
  return value;
}

}  // namespace

std::string OsReleasePrettyName(const std::string& os_release_text) {
  std::string pretty, name;
  for (std::string line : SplitByAnyChar(os_release_text, "\r\n")) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // When a key repeats, its last value is kept. Lines without "=" are skipped.
    if (key == "PRETTY_NAME") pretty = Unquote(line.substr(equals + 1));
    else if (key == "NAME") name = Unquote(line.substr(equals + 1));
  }
  if (!pretty.empty()) return pretty;
  if (!name.empty()) return name;
  return "Linux";
}

std::string LinuxDisplayName(const std::string& os_release_text, const std::string& kernel_release) {
  std::string name = OsReleasePrettyName(os_release_text);
  if (!kernel_release.empty()) name += " kernel " + kernel_release;
  ReplaceAll(name, ",", "");
  ReplaceAll(name, "XP", "Xp");
  ReplaceAll(name, "Microsoft Windows", "Microsoft-Windows");
  return name;
}

std::string GetOsDisplayName() {
  std::string os_release = ReadFileText("/etc/os-release");
  if (os_release.empty()) os_release = ReadFileText("/usr/lib/os-release");
  struct utsname uts {};
  // If uname fails, the kernel stays empty and LinuxDisplayName adds no kernel suffix.
  const std::string kernel = ::uname(&uts) == 0 ? uts.release : "";
  return LinuxDisplayName(os_release, kernel);
}

}  // namespace duvo3
