/*
 * Parses a window's options from its JSON object, rewriting the object with effective values, and
 * clamps a new window's size to its limits. The sub-record and field tables are rebuilt on each
 * call because the maximum sizes default to the screen's extent. Parsing runs in a fixed order.
 * The object is made an object, names are normalised and sub-records flattened, and table fields
 * are read. Title, border colour and opacity are handled apart, and finally everything is written
 * back with "type" 1.
 */
#include "windows/common/window_options.h"

#include <algorithm>

#include "lib/base/json_members.h"
#include "lib/base/text.h"
#include "windows/common/option_names.h"

namespace duvo3 {
namespace {

using W = WindowOptions;

std::vector<SubRecord> WindowSubRecords(const ScreenExtent& screen) {
  return {
      {"constraints",
       {{"maxHeight", "MaxHeight", screen.height},
        {"maxWidth", "MaxWidth", screen.width},
        {"minHeight", "MinHeight", 0},
        {"minWidth", "MinWidth", 0}}},
      {"roundCorner", {{"rcTop", "RCTop", 0}, {"rcBottom", "RCBottom", 0}}},
  };
}

// The title is read and written apart: the record holds it as UTF-16.
OptionTable<W> WindowTable(const ScreenExtent& screen) {
  return {
      .texts = {{"name", &W::name, "", true},
                {"url", &W::url},
                {"customCss", &W::customCss},
                {"defaultDownloadPath", &W::defaultDownloadPath}},
      .ints = {{"browserId", &W::browserId, -1, true},
               {"width", &W::width, kDefaultWindowWidth},
               {"height", &W::height, 400},
               {"top", &W::top},
               {"left", &W::left},
               {"maxHeight", &W::maxHeight, screen.height},
               {"maxWidth", &W::maxWidth, screen.width},
               {"minHeight", &W::minHeight},
               {"minWidth", &W::minWidth},
               {"rcBottom", &W::rcBottom},
               {"rcTop", &W::rcTop},
               {"borderStyle", &W::borderStyle},
               {"dragType", &W::dragType},
               {"windowState", &W::windowState},
               {"position", &W::position, -1},
               {"opacity", &W::opacity, 100},
               {"runtimeStyle", &W::runtimeStyle}},
      .reals = {{"zoomLevel", &W::zoomLevel}},
      .flags = {{"visible", &W::visible, true},
                {"enabled", &W::enabled, true},
                {"sizeable", &W::sizeable, false},
                {"minimizeToTray", &W::minimizeToTray, false},
                {"onTaskbar", &W::onTaskbar, true},
                {"stayOnTop", &W::stayOnTop, false},
                {"canGoBack", &W::canGoBack, true},
                {"canGoForward", &W::canGoForward, true},
                {"webSecurity", &W::webSecurity, true},
                {"ignoreCertificateErrors", &W::ignoreCertificateErrors, false},
                {"showDownloadDlg", &W::showDownloadDlg, true},
                {"pin", &W::pin, true},
                {"silentDownload", &W::silentDownload, false}},
  };
}

BorderColor ReadBorderColor(const Json::Value& json, BorderColor color) {
  // A missing or non-object "borderColor" holds no members, so each part keeps its value.
  const Json::Value& member = json["borderColor"];  // const: a missing member stays missing
  color.red = JsonGetInt(member, "R", color.red, OnRejected::kFallback);
  color.green = JsonGetInt(member, "G", color.green, OnRejected::kFallback);
  color.blue = JsonGetInt(member, "B", color.blue, OnRejected::kFallback);
  return color;
}

}  // namespace

WindowOptions ParseWindowOptions(Json::Value& json, const ScreenExtent& screen) {
  MakeOptionObject(json);
  NormaliseOptionNames(json, WindowSubRecords(screen));

  const OptionTable<W> table = WindowTable(screen);
  WindowOptions options;
  ReadOptions(json, table, options);
  // The raw text goes back into the object while the record receives it normalised and widened; a
  // title of another kind becomes "" in both.
  const std::string title = JsonGetString(json, "title", "", OnRejected::kFallback);
  options.title = AnsiToWide(NormalizeUtf8(title));
  options.borderColor = ReadBorderColor(json, options.borderColor);
  // Clamped before the write-back so the object carries it too: 150 is stored as 100, and -5 as 0.
  options.opacity = std::clamp(options.opacity, 0, 100);

  json["title"] = title;
  WriteOptions(table, options, json);
  json["type"] = 1;
  return options;
}

void ClampNewWindowSize(WindowOptions& options, Json::Value& object) {
  // Each axis tests the minimum first: width 50 with limits 100..800 becomes 100, and width 900
  // becomes 800.
  if (options.width < options.minWidth) {
    options.width = options.minWidth;
  } else if (options.width > options.maxWidth) {
    options.width = options.maxWidth;
  }
  if (options.height < options.minHeight) {
    options.height = options.minHeight;
  } else if (options.height > options.maxHeight) {
    options.height = options.maxHeight;
  }
  // Written back even when unchanged, so the object always holds the size used.
  object["width"] = options.width;
  object["height"] = options.height;
  // Both axes must be fixed: 300..300 wide but 200..400 high stays sizeable as parsed.
  if (options.minHeight == options.maxHeight && options.minWidth == options.maxWidth) {
    options.sizeable = false;
  }
}

}  // namespace duvo3
