// dpage's members as data, for PageHost::ScriptKind: its 28 properties (11 read-only, then 17
// writable) and its 18 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "windows/renderer/page_host.h"

namespace duvo3 {

std::vector<ScriptProperty<PageHost>> PageProperties();
std::vector<ScriptMethod<PageHost>> PageMethods();

}  // namespace duvo3
