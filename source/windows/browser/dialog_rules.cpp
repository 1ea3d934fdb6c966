#include "windows/browser/dialog_rules.h"

#include <cstdio>

#include "host/common/protocol/win_protocol.h"
#include "lib/base/json_members.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

inline constexpr char kFilterSeparator = '|';
inline constexpr char kPatternSeparator = ';';
inline constexpr const char* kAllFilesPattern = "*.*";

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
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty description ends the list, as the empty name of a NUL-separated list does.
    if (parts[i].empty()) break;
    entries.push_back(FileFilterEntry{parts[i], Patterns(parts[i + 1])});
  }
  return entries;
}

std::optional<std::size_t> ChosenFilter(int filterIndex, std::size_t count) {
  if (filterIndex < 1 || static_cast<std::size_t>(filterIndex) > count) return std::nullopt;
  return static_cast<std::size_t>(filterIndex - 1);
}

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
  layout.buttons = ButtonsOf(type & 0x0F);
  layout.icon = IconOf(type & 0xF0);
  for (const MessageBoxButton& button : layout.buttons) {
    if (button.answer == kMsgAnswerCancel) layout.escapeAnswer = kMsgAnswerCancel;
  }
  if (layout.buttons.size() == 1) layout.escapeAnswer = layout.buttons.front().answer;
  return layout;
}

std::vector<std::pair<int, int>> PageRangesOf(const std::string& text) {
  // "1-3, 5": pages 1 to 3 and page 5. Text that names no pages this way prints them all.
  std::vector<std::pair<int, int>> ranges;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    int first = 0;
    int last = 0;
    char rest = 0;
    const std::string part = text.substr(at, comma - at);
    const int read = std::sscanf(part.c_str(), " %d - %d %c", &first, &last, &rest);
    if (read == 1 && std::sscanf(part.c_str(), " %d %c", &first, &rest) == 1) last = first;
    if ((read != 1 && read != 2) || first < 1 || last < first) return {};
    ranges.emplace_back(first, last);
    at = comma + 1;
  }
  return ranges;
}

PdfPageSetup PdfPageSetupOf(const Json::Value& settings) {
  PdfPageSetup setup;
  setup.headerTemplate = JsonGetString(settings, "header_template", "");
  setup.footerTemplate = JsonGetString(settings, "footer_template", "");
  setup.pageRanges = PageRangesOf(JsonGetString(settings, "page_ranges", ""));
  setup.displayHeaderFooter = JsonGetInt(settings, "display_header_footer", 0) != 0;
  // A number that names no margin type keeps the default margins.
  const int marginType = JsonGetInt(settings, "margin_type", 0);
  if (marginType >= static_cast<int>(PdfMarginType::kDefault) &&
      marginType <= static_cast<int>(PdfMarginType::kCustom)) {
    setup.marginType = static_cast<PdfMarginType>(marginType);
  }
  setup.paperWidth = JsonGetDouble(settings, "paper_width", 0);
  setup.paperHeight = JsonGetDouble(settings, "paper_height", 0);
  setup.marginTop = JsonGetDouble(settings, "margin_top", 0);
  setup.marginRight = JsonGetDouble(settings, "margin_right", 0);
  setup.marginBottom = JsonGetDouble(settings, "margin_bottom", 0);
  setup.marginLeft = JsonGetDouble(settings, "margin_left", 0);
  setup.scale = JsonGetDouble(settings, "scale", 0);
  setup.landscape = JsonGetInt(settings, "landscape", 0) != 0;
  setup.printBackground = JsonGetInt(settings, "print_background", 0) != 0;
  return setup;
}

void ApplyHeaderMapText(Json::Value& map, const std::string& text) {
  Json::Value parsed = ParseJsonText(text);
  if (parsed.isObject()) {
    map = std::move(parsed);
  } else {
    EmptyHeaderMap(map);
  }
}

void EmptyHeaderMap(Json::Value& map) {
  if (map.isObject()) map = Json::Value(Json::objectValue);
}

std::string HeaderMapText(const Json::Value& map) {
  return map.isObject() && !map.empty() ? JsonToText(map) : std::string();
}

}  // namespace duvo3
