// The kinds of browser the host makes, as the browser list, the identity record and the web
// extension name them: the words of the object kinds they show.
#pragma once

#include "lib/messaging/object_kind.h"

namespace duvo3 {

inline constexpr const char* kBrowserTypeApp = kObjectKindApp;
inline constexpr const char* kBrowserTypeWin = kObjectKindWin;
inline constexpr const char* kBrowserTypePage = kObjectKindPage;

}  // namespace duvo3
