// dwin's members as data, for RendererWinHost::ScriptKind: its 38 properties (20 read-only, then 18
// writable) and its 32 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "windows/renderer/win_host.h"

namespace duvo3 {

template <typename Native>
struct MethodRow;

std::vector<ScriptProperty<RendererWinHost>> WinProperties();
std::vector<ScriptMethod<RendererWinHost>> WinMethods();
// The methods' rows with their real argument rules (the script methods check none of their
// own: each row's rule is checked once the object's record is found); the API reference
// lists them.
const std::vector<MethodRow<RendererWinHost>>& WinMethodRows();

}  // namespace duvo3
