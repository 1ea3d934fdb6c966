// The manifest settings of the running application, and the list of values that carries them
// to every web process, from which a render process sets its own application values.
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

// The nine values, read from the process's settings at the moment of the call. Narrow text
// is UTF-8 already, so the texts pass unchanged.
Json::Value MakeAppInfoList();

}  // namespace duvo3
