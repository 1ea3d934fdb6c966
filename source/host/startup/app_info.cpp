/*
 * Builds the list of application values carried to web processes, reading each from the current
 * process settings.
 */
#include "host/startup/app_info.h"

#include "host/common/app_settings.h"

namespace duvo3 {

Json::Value MakeAppInfoList() {
  const AppSettings& settings = ProcessSettings();
  // Assigning by index on a JSON array grows it to that index, so each value lands at its fixed
  // constant position whatever the order of the assignments.
  Json::Value list(Json::arrayValue);
  list[kAppInfoListAppName] = settings.app_name;
  list[kAppInfoListAppFolder] = settings.app_folder;
  list[kAppInfoListExeFolder] = settings.exe_folder;
  list[kAppInfoListAppId] = settings.app_id;
  list[kAppInfoListLaunchParams] = settings.launch_params;
  list[kAppInfoListDevMode] = settings.dev_mode;
  list[kAppInfoListProgramFileName] = settings.program_file_name;
  list[kAppInfoListDllFolder] = settings.dll_folder;
  list[kAppInfoListScaleFactor] = settings.scale_factor;
  return list;
}

}  // namespace duvo3
