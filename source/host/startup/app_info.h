// The manifest settings of the running application, and the records that carry them to every
// browser the host makes, from which a render process sets its own application values.
#pragma once

#include <cstdint>
#include <string>

#include <json/json.h>

#include "host/common/app_info_list.h"

namespace duvo3 {

class AppInfo {
 public:
  std::string name;
  std::string url;   // start page as written in the manifest
  std::string path;  // application folder
  std::string id;
  std::string version;
  std::string logdir;
  std::string description;
  std::string icon;  // after start-up the icon file's full path, or empty
  std::string defaultDownloadPath;
  std::int32_t manifest_version = 0;
  std::int64_t logsizelimit = 1048576;
  bool isDevMode = true;
  bool repeatrundisabled = true;
  bool showDownloadDlg = true;
  bool silentDownload = false;
};

// Keys of the extra information of a new browser.
inline constexpr const char* kExtraInfoType = "type";
inline constexpr const char* kExtraInfoName = "name";
inline constexpr const char* kExtraInfoParentName = "pname";
inline constexpr const char* kExtraInfoAppInfo = "appinfo";

// The nine values, read from the process-wide values at the moment of the call. Narrow text
// is UTF-8 already, so the texts pass unchanged.
Json::Value MakeAppInfoList();

// {"type", "name", "pname", "appinfo": MakeAppInfoList()}.
Json::Value MakeBrowserExtraInfo(const std::string& type, const std::string& name,
                                 const std::string& pname);

// The settings a window or page browser is made with.
struct BrowserSettings {
  bool javascript = true;
  bool javascriptAccessClipboard = true;
  bool statusBubble = false;
};

// Status bubble on for flag 1 only.
BrowserSettings MakeBrowserSettings(int flag);

}  // namespace duvo3
