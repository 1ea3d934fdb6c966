// dpage's members as data, for RendererPageHost::ScriptKind: its 28 properties (11 read-only, then 17
// writable) and its 18 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "windows/renderer/page_host.h"

namespace duvo3 {

template <typename Native>
struct MethodRow;

std::vector<ScriptProperty<RendererPageHost>> PageProperties();
std::vector<ScriptMethod<RendererPageHost>> PageMethods();
// The methods' rows with their real argument rules (the script methods check none of their
// own: each row's rule is checked once the object's record is found); the API reference
// lists them.
const std::vector<MethodRow<RendererPageHost>>& PageMethodRows();

}  // namespace duvo3
