/*
 * Toolkit-free rules, as pure functions, for the file dialog's filter list and answer, the message
 * box's buttons, icon and Escape answer, and replacing, emptying and sending a header map. The GTK
 * side calls them and shows their results.
 */
#include "windows/browser/dialog_rules.h"


#include "host/common/protocol/win_protocol.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

inline constexpr char kFilterSeparator = '|';
inline constexpr char kPatternSeparator = ';';
inline constexpr const char* kAllFilesPattern = "*.*";

// Empty pieces are kept, so "a||b" gives {"a", "", "b"} and "" gives {""}. This keeps descriptions
// and patterns in alternating positions for ParseFileFilter.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string> Patterns(const std::string& list) {
  std::vector<std::string> patterns;
  for (std::string pattern : Split(list, kPatternSeparator)) {
    if (pattern.empty()) continue;
    // "*.txt;;*.*" gives {"*.txt", "*"}: empty pieces are dropped and the all-files pattern
    // becomes the GTK glob.
    patterns.push_back(pattern == kAllFilesPattern ? "*" : pattern);
  }
  return patterns;
}

constexpr MessageBoxButton kOk{"_OK", kMsgAnswerOk};
constexpr MessageBoxButton kCancel{"_Cancel", kMsgAnswerCancel};
constexpr MessageBoxButton kAbort{"_Abort", kMsgAnswerAbort};
constexpr MessageBoxButton kRetry{"_Retry", kMsgAnswerRetry};
constexpr MessageBoxButton kIgnore{"_Ignore", kMsgAnswerIgnore};
constexpr MessageBoxButton kYes{"_Yes", kMsgAnswerYes};
constexpr MessageBoxButton kNo{"_No", kMsgAnswerNo};

// Cases 1 to 5 match the button sets listed with MessageBoxLayoutOf; any other low nibble, 0
// included, gives a lone OK.
std::vector<MessageBoxButton> ButtonsOf(int kind) {
  switch (kind) {
    case 1: return {kOk, kCancel};
    case 2: return {kAbort, kRetry, kIgnore};
    case 3: return {kYes, kNo, kCancel};
    case 4: return {kYes, kNo};
    case 5: return {kRetry, kCancel};
    default: return {kOk};
  }
}

MessageBoxIcon IconOf(int bits) {
  switch (bits) {
    case 0x10: return MessageBoxIcon::kError;
    case 0x20: return MessageBoxIcon::kQuestion;
    case 0x30: return MessageBoxIcon::kWarning;
    case 0x40: return MessageBoxIcon::kInfo;
    default: return MessageBoxIcon::kNone;
  }
}

}  // namespace

std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter) {
  if (filter.empty()) return {FileFilterEntry{kAllFilesFilterName, {"*"}}};
  std::vector<FileFilterEntry> entries;
  const std::vector<std::string> parts = Split(filter, kFilterSeparator);
  // Only complete pairs are read: "Text|*.txt|All" splits into 3 parts, so only i = 0 runs and the
  // trailing "All" is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty description ends the list, as the empty name of a NUL-separated list does.
    if (parts[i].empty()) break;
    entries.push_back(FileFilterEntry{parts[i], Patterns(parts[i + 1])});
  }
  return entries;
}

// With 3 entries, index 2 gives 1; index 0, a negative index or 4 gives nothing.
std::optional<std::size_t> ChosenFilter(int filterIndex, std::size_t count) {
  if (filterIndex < 1 || static_cast<std::size_t>(filterIndex) > count) return std::nullopt;
  return static_cast<std::size_t>(filterIndex - 1);
}

// With extension ".txt", "/tmp/a" becomes "/tmp/a.txt". "/tmp/a.tar" and "/tmp/.cfg" keep their
// dot and stay as they are. "/tmp/" has an empty name and is returned unchanged.
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  std::string suffix = extension;
  if (!suffix.empty() && suffix.front() == '.') suffix.erase(0, 1);
  if (suffix.empty() || path.empty()) return path;
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return path;
  return path + "." + suffix;
}

std::string ChosenPathsAnswer(const std::vector<std::string>& paths) {
  if (paths.empty()) return std::string();
  Json::Value list(Json::arrayValue);
  for (const std::string& path : paths) list.append(path);
  return JsonToText(list);
}

MessageBoxLayout MessageBoxLayoutOf(int type) {
  MessageBoxLayout layout;
  // For type 0x23, 0x23 & 0x0F = 3 gives Yes/No/Cancel, and 0x23 & 0xF0 = 0x20 gives the question
  // icon.
  layout.buttons = ButtonsOf(type & 0x0F);
  layout.icon = IconOf(type & 0xF0);
  // A box with a Cancel button escapes as Cancel; a lone button escapes as itself.
  // Abort/Retry/Ignore and Yes/No get no Escape answer.
  for (const MessageBoxButton& button : layout.buttons) {
    if (button.answer == kMsgAnswerCancel) layout.escapeAnswer = kMsgAnswerCancel;
  }
  if (layout.buttons.size() == 1) layout.escapeAnswer = layout.buttons.front().answer;
  return layout;
}

void ApplyHeaderMapText(Json::Value& map, const std::string& text) {
  Json::Value parsed = ParseJsonText(text);
  if (parsed.isObject()) {
    // The parsed object replaces the whole map; it is not merged with the earlier headers.
    map = std::move(parsed);
  } else {
    EmptyHeaderMap(map);
  }
}

void EmptyHeaderMap(Json::Value& map) {
  // A null or other non-object map is left exactly as it is.
  if (map.isObject()) map = Json::Value(Json::objectValue);
}

std::string HeaderMapText(const Json::Value& map) {
  // Both an empty object and a non-object give "", the same text as "nothing to add".
  return map.isObject() && !map.empty() ? JsonToText(map) : std::string();
}

}  // namespace duvo3
