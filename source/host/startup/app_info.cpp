#include "host/startup/app_info.h"

#include "lib/base/app_values.h"

namespace duvo3 {

AppInfo& RunningAppInfo() {
  static AppInfo info;
  return info;
}

Json::Value MakeAppInfoList() {
  Json::Value list(Json::arrayValue);
  list[kAppInfoListAppName] = AppName();
  list[kAppInfoListAppFolder] = AppFolder();
  list[kAppInfoListExeFolder] = ExeFolder();
  list[kAppInfoListAppId] = AppId();
  list[kAppInfoListLaunchParams] = LaunchParams();
  list[kAppInfoListDevMode] = DevMode();
  list[kAppInfoListProgramFileName] = ProgramFileName();
  list[kAppInfoListDllFolder] = DllFolder();
  list[kAppInfoListScaleFactor] = ScaleFactor();
  return list;
}

}  // namespace duvo3
