// dwin's members as data, for WinHost::ScriptKind: its 38 properties (20 read-only, then 18
// writable) and its 32 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "windows/renderer/win_host.h"

namespace duvo3 {

std::vector<ScriptProperty<WinHost>> WinProperties();
std::vector<ScriptMethod<WinHost>> WinMethods();

}  // namespace duvo3
