// Where each of the application values sits in the list the host hands every web process.
#pragma once

namespace duvo3 {

// Positions in the application values list.
enum AppInfoListIndex {
  kAppInfoListAppName = 0,
  kAppInfoListAppFolder = 1,
  kAppInfoListExeFolder = 2,
  kAppInfoListAppId = 3,
  kAppInfoListLaunchParams = 4,
  kAppInfoListDevMode = 5,
  kAppInfoListProgramFileName = 6,
  kAppInfoListDllFolder = 7,
  kAppInfoListScaleFactor = 8,
  kAppInfoListSize = 9,
};

}  // namespace duvo3
