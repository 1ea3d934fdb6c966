// An IE page's members as data, for IePageHost::ScriptKind: its 20 properties (4 read-only,
// then 16 writable) and its 12 methods, each in the order scripts see them.
#pragma once

#include <vector>

#include "iepage/renderer/ie_page_host.h"

namespace duvo3 {

std::vector<ScriptProperty<IePageHost>> IePageProperties();
std::vector<ScriptMethod<IePageHost>> IePageMethods();

}  // namespace duvo3
