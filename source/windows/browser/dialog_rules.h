// The decisions behind the dialogs and header maps a window's script asks for, free of any
// toolkit: the file dialog's filter list and answer, the message box's buttons and icon, and
// the header map rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>


namespace duvo3 {

// The one entry of an empty filter.
inline constexpr const char* kAllFilesFilterName = "所有文件(*.*)";

struct FileFilterEntry {
  std::string description;
  std::vector<std::string> patterns;  // "*.*" is given as "*"
  bool operator==(const FileFilterEntry&) const = default;
};
// "desc|pat;pat|desc|pat" as one entry per pair; a description without its pattern ends the
// list. An empty text gives the all-files entry.
std::vector<FileFilterEntry> ParseFileFilter(const std::string& filter);
// The entry a 1-based filter index selects; nothing (the first is then shown) for an index
// out of range.
std::optional<std::size_t> ChosenFilter(int filterIndex, std::size_t count);
// A saved file's path with the default extension appended when its name has none.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);
// The file dialog's answer: "" when nothing was chosen, else the JSON text of the paths.
std::string ChosenPathsAnswer(const std::vector<std::string>& paths);

enum class MessageBoxIcon { kNone, kError, kQuestion, kWarning, kInfo };
struct MessageBoxButton {
  const char* label;
  int answer;  // kMsgAnswer*
};
struct MessageBoxLayout {
  std::vector<MessageBoxButton> buttons;
  MessageBoxIcon icon = MessageBoxIcon::kNone;
  // The answer of Escape and the close button; nothing when the box does not close that way.
  std::optional<int> escapeAnswer;
};
// The box of a type: the low 4 bits choose the buttons (0 OK, 1 OK/Cancel, 2
// Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel, others OK), 0x10 to 0x40 the
// icon (error, question, warning, information).
MessageBoxLayout MessageBoxLayoutOf(int type);

// "SetHeaderMap": the parsed text replaces the map when it is a JSON object; anything else
// empties the map, which keeps its kind (an object stays an empty object, null stays null).
void ApplyHeaderMapText(Json::Value& map, const std::string& text);
// "ClearHeaderMap": empties the map, keeping its kind.
void EmptyHeaderMap(Json::Value& map);
// The text a web process is sent for the map: "" when it holds nothing.
std::string HeaderMapText(const Json::Value& map);

}  // namespace duvo3
