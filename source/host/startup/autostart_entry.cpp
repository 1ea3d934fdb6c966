/*
 * Builds and writes an XDG autostart .desktop file that starts the program with "--app=" and the
 * application folder. The target folder comes from XDG_CONFIG_HOME or HOME. The entry's name is
 * checked before it becomes a file name. The Exec line is quoted one argument at a time and then
 * escaped again as a desktop-entry string value.
 */
#include "host/startup/autostart_entry.h"

#include <cstdlib>

#include "lib/base/files.h"

namespace duvo3 {

namespace {

// One Exec argument in double quotes: inside them '"', '`', '$' and '\' take a backslash,
// and '%' is doubled because it starts a field code.
std::string QuoteExecArgument(const std::string& argument) {
  // Example: the argument a"b% becomes "a\"b%%".
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// A desktop-entry string value: a line break must not end the value and start a new key.
std::string EscapeEntryValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string AutostartFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative or empty XDG_CONFIG_HOME is ignored, because the XDG base-directory rules accept
  // only absolute paths.
  if (configHome != nullptr && configHome[0] == '/') {
    base = configHome;
  } else {
    const char* home = std::getenv("HOME");
    // With HOME unset, the base becomes "/.config".
    base = std::string(home != nullptr ? home : "") + "/.config";
  }
  // Adds the missing separator, so "/x/cfg" gives "/x/cfg/autostart/".
  if (base.empty() || base.back() != '/') base += '/';
  return base + "autostart/";
}

bool IsValidAutostartName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string MakeAutostartEntry(const std::string& name, const std::string& programPath,
                               const std::string& appFolder) {
  // Each argument is quoted on its own so that a blank inside a path stays within its argument.
  // EscapeEntryValue then doubles the backslashes added here, as the string-value escaping of the
  // Exec key requires.
  std::string exec = QuoteExecArgument(programPath) + " " + QuoteExecArgument("--app=" + appFolder);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + EscapeEntryValue(name) + "\n"
         "Exec=" + EscapeEntryValue(exec) + "\n";
}

bool WriteAutostartEntry(const std::string& name, const std::string& programPath,
                         const std::string& appFolder) {
  // The name is checked first, so a refused name creates no folder and writes no file.
  if (!IsValidAutostartName(name)) return false;
  std::string folder = AutostartFolder();
  if (!FileExists(folder)) MakeDirs(folder);
  return WriteFileText(folder + name + ".desktop", MakeAutostartEntry(name, programPath, appFolder),
                       "1");
}

}  // namespace duvo3
