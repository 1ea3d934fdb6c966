// The options of one native window: the record both processes keep, and the parser that reads
// it from the JSON a page passes to createWin (or from the window's shared-state record) and
// rewrites that JSON to carry the effective value of every option.
#pragma once

#include <string>

#include <json/json.h>

namespace duvo3 {

// The screen whose size bounds a window by default.
struct ScreenExtent {
  int width = 0;
  int height = 0;
};

struct BorderColor {
  int red = 192;
  int green = 192;
  int blue = 192;

  bool operator==(const BorderColor&) const = default;
};

// The runtimeStyle of a window that is a tab of a tab window: its native window is the tab
// window, which it shares with the window's other tabs.
inline constexpr int kTabWindowStyle = 1;

// Initial values are the constructed ones; a record that never went through the parser keeps
// them (they differ from the parser's defaults for position, width, height, the maxima,
// sizeable, canGoBack and canGoForward).
struct WindowOptions {
  int browserId = -1;  // -1: no browser yet
  std::string name;
  std::u16string title;
  std::string url;
  std::string customCss;
  std::string defaultDownloadPath;
  int width = 0;
  int height = 0;
  int top = 0;
  int left = 0;
  int position = 4;  // -1 keeps left/top, 0..4 corners and centre
  int maxHeight = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int minWidth = 0;
  int rcBottom = 0;
  int rcTop = 0;
  int borderStyle = 0;
  int dragType = 0;
  int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
  double zoomLevel = 0.0;
  BorderColor borderColor;
  int borderWidth = 1;  // no key sets it
  int opacity = 100;    // per cent
  bool visible = true;
  bool enabled = true;
  bool sizeable = true;
  bool minimizeToTray = false;
  bool onTaskbar = true;
  bool stayOnTop = false;
  bool canGoBack = false;
  bool canGoForward = false;
  bool webSecurity = true;
  bool ignoreCertificateErrors = false;
  bool showDownloadDlg = true;
  int runtimeStyle = 0;  // 0 browser in a "Duvo3Win" window, 1 tab window of its own
  bool pin = true;
  bool silentDownload = false;

  bool operator==(const WindowOptions&) const = default;
};

// The width a window gets when its options name none (the system's "use the default").
inline constexpr int kDefaultWindowWidth = -2147483647 - 1;

// Reads the options and rewrites `json` in place: capitalised member names are lowered, the
// "constraints" and "roundCorner" sub-records are flattened into maxHeight, maxWidth,
// minHeight, minWidth (default: the screen size, 0, 0) and rcTop, rcBottom, opacity is clamped
// to 0..100, and every option except browserId, name and borderColor is written back with its
// effective value, together with "type" 1. Never throws: a member of a kind the conversion
// rejects takes its default, a sub-record that is not an object is ignored, and a `json` that
// is not an object is read as an empty one and replaced.
WindowOptions ParseWindowOptions(Json::Value& json, const ScreenExtent& screen);

// A new window's size within its limits: a width below minWidth becomes minWidth, else one
// above maxWidth becomes maxWidth (so the parser's default width becomes minWidth); the height
// likewise. Both are written back into `object`. Equal minimum and maximum sizes make the record
// (not the object) not sizeable.
void ClampNewWindowSize(WindowOptions& options, Json::Value& object);

}  // namespace duvo3
