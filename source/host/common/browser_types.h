// The kinds of browser the host makes, as the browser list, the identity record and the web
// extension name them.
#pragma once

namespace duvo3 {

inline constexpr const char* kBrowserTypeApp = "app";
inline constexpr const char* kBrowserTypeWin = "win";
inline constexpr const char* kBrowserTypePage = "page";

}  // namespace duvo3
