// The failure texts of an IE page's script object, word for word as scripts receive them.
#pragma once

namespace duvo3 {

inline constexpr const char* kIePageMissingText = "this iepage is not exists.";
inline constexpr const char* kIePageMethodMissingText = "failed to get iepage.";
inline constexpr const char* kIePageGetErrorText = "get page property error.";
inline constexpr const char* kIePageSetErrorText = "set iepage property error.";
inline constexpr const char* kIePageCallErrorText = "function call error.";

}  // namespace duvo3
