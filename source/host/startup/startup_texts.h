// The texts that the start-up shows or logs, byte for byte.
#pragma once

namespace duvo3 {

inline constexpr const char* kStartupErrorCaption = "启动出错";
inline constexpr const char* kWindowsVersionRefused = "该版本须Windows 10及以上系统才能运行！";
inline constexpr const char* kDllPathLogRecord = "[\"启动出错\"]:DLL路径设置有误！";
inline constexpr const char* kManifestMissing = "应用配置文件不存在！";
inline constexpr const char* kManifestMalformed = "应用配置文件格式有误！";
inline constexpr const char* kStartPageMissing = "无效的应用初始路径！";
// Host log: a start found another instance starting but never saw its window.
inline constexpr const char* kInstanceWindowMissingLogRecord =
    "another instance of the application holds the single-instance lock but shows no window";

}  // namespace duvo3
