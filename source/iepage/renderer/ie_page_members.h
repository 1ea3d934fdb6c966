// An IE page's members as data, for IePageHost::ScriptKind: its 20 properties (4 read-only,
// then 16 writable) and its 12 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "iepage/renderer/ie_page_host.h"

namespace duvo3 {

template <typename Native>
struct MethodRow;

std::vector<ScriptProperty<IePageHost>> IePageProperties();
std::vector<ScriptMethod<IePageHost>> IePageMethods();
// The methods' rows with their real argument rules (the script methods check none of their
// own: each row's rule is checked once the object's record is found); the API reference
// lists them.
const std::vector<MethodRow<IePageHost>>& IePageMethodRows();

}  // namespace duvo3
