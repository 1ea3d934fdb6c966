// The extra request headers of each window, as this web process keeps them for the requests
// of the window's browser and of its pages' browsers.
#pragma once

#include <json/json.h>

#include <string>

namespace duvo3 {

// Keeps the headers (a JSON object) of the window; anything else drops them.
void SetWinExtraHeaders(const std::string& winName, const Json::Value& headers);
// The window's headers; null for none.
Json::Value WinExtraHeaders(const std::string& winName);

}  // namespace duvo3
