// The failure texts of dpage, word for word as scripts receive them.
#pragma once

namespace duvo3 {

inline constexpr const char* kPageMissingText = "failed to get page.";
inline constexpr const char* kPageGetErrorText = "get page property error.";
inline constexpr const char* kPageModifyFailedText = "failed to modify page property.";
inline constexpr const char* kPageSetErrorText = "set page property error.";

}  // namespace duvo3
