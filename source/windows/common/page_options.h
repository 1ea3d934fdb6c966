// The options of one page inside a window: the record both processes keep, and the parser that
// reads it from the JSON a page passes to createPage (or from the page's shared-state record)
// and rewrites that JSON to carry the effective value of every option.
#pragma once

#include <string>

#include <json/json.h>

namespace duvo3 {

// The kind number of an IE page's record ("type"); windows have 1, pages 2.
inline constexpr int kIePageRecordType = 3;

// Initial values are the constructed ones; a record that never went through the parser keeps
// them (they differ from the parser's defaults for the four anchors, canGoBack and
// canGoForward).
struct PageOptions {
  std::string name;
  std::string url;
  std::string customCss;
  std::string defaultDownloadPath;
  std::string cookie;  // IE pages only
  int type = 2;        // 2 page, 3 iepage
  int width = 0;
  int height = 0;
  int top = 0;   // relative to the window's client area
  int left = 0;  // relative to the window's client area
  int dragType = 0;
  double zoomLevel = 0.0;
  bool visible = true;
  bool enabled = true;
  bool akBottom = false;
  bool akLeft = true;
  bool akRight = true;
  bool akTop = true;
  bool canGoBack = false;
  bool canGoForward = false;
  bool webSecurity = true;
  bool ignoreCertificateErrors = false;
  bool silent = true;  // IE pages: the control's silent mode
  bool showDownloadDlg = true;
  bool isView = false;  // a browser view in a window of its own
  bool silentDownload = false;

  bool operator==(const PageOptions&) const = default;
};

// Reads the options and rewrites `json` in place: capitalised member names are lowered, the
// "anchors" sub-record is flattened into akLeft, akTop, akRight, akBottom (true for each it
// lacks), and every option except name is written back with its effective value, "type" as 2
// whatever the record says. Never throws: a member of a kind the conversion rejects takes its
// default, an "anchors" that is not an object is ignored, and a `json` that is not an object is
// read as an empty one and replaced.
PageOptions ParsePageOptions(Json::Value& json);

}  // namespace duvo3
