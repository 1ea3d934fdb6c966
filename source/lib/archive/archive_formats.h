// The archive formats the client can name, and the order in which detection tries them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/archive/seven_zip_interfaces.h"

namespace duvo3 {

// The library's class id {23170F69-40C1-278A-1000-000110xx0000} of a format name such as
// "CLSID_CFormat7z". Exact, case-sensitive names; nullopt for any other text.
std::optional<sz::Guid> FormatClsidByName(const std::string& name);

// The 40 names that detection tries, in order.
const std::vector<std::string>& FormatNameList();

}  // namespace duvo3
