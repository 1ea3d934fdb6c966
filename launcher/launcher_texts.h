// The fixed names and texts of the launcher, in one place for the code and its tests.
#pragma once

namespace duvo3::launcher {

inline constexpr const char* kIniFileName = "launcher.ini";
inline constexpr const char* kIniSection = "global";
inline constexpr const char* kKeyDuvo3Path = "duvo3path";
inline constexpr const char* kKeyDuvo2Path = "duvo2path";
inline constexpr const char* kKeyStart = "start";
inline constexpr const char* kKeyAppPath = "apppath";
inline constexpr const char* kKeyManifestPath = "manifestpath";
inline constexpr const char* kKeySilent = "silent";
inline constexpr const char* kKeyIsShowLoading = "isShowLoading";
inline constexpr const char* kKeyEndTime = "endTime";

// The host programs, relative to the launcher's folder: the current one is built beside it.
inline constexpr const char* kDuvo3RelativePath = "duvo3";
inline constexpr const char* kDuvo2RelativePath = "../DUVO2/DUVO2.exe";

inline constexpr const char* kAppOption = "--app=";
inline constexpr const char* kManifestOption = "--manifest=";

inline constexpr const char* kMissingHostText = "主程序缺失或路径指向有误！";
inline constexpr const char* kMissingHostCaption = "启动出错";

// Class and title of the splash window; applications find it by them to send "stop".
inline constexpr const char* kLoadingWindowName = "Duvo3LoadingWin";
inline constexpr const char* kStopText = "stop";
// The splash picture, shipped beside the launcher.
inline constexpr const char* kSplashImageFile = "launcher_splash.png";

}  // namespace duvo3::launcher
