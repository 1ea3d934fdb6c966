// The failure texts of dwin, word for word as scripts receive them.
#pragma once

namespace duvo3 {

inline constexpr const char* kWinMissingText = "this win is not exists.";
inline constexpr const char* kWinGetErrorText = "get win property error.";
inline constexpr const char* kWinModifyFailedText = "failed to modify win property.";
inline constexpr const char* kWinSetErrorText = "set win property error.";
inline constexpr const char* kWinMethodMissingText = "failed to get win.";
inline constexpr const char* kPageExistsText = "the page already exists.";
inline constexpr const char* kIePageExistsText = "the iepage already exists.";

}  // namespace duvo3
