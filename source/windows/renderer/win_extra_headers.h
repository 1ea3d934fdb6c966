// The extra request headers of each window and page, as this web process keeps them for the
// requests of their browsers: a window's go to its own browser's requests and its pages', a
// page's to its own browser's requests.
#pragma once

#include <json/json.h>

#include <string>

#include "lib/messaging/object_kind.h"

namespace duvo3 {

// Keeps the headers (a JSON object) of the window or page; anything else drops them.
void SetExtraHeaders(const ObjectAddress& address, const Json::Value& headers);
// The object's headers; null for none.
Json::Value ExtraHeaders(const ObjectAddress& address);

// The same for a window by its name.
void SetWinExtraHeaders(const std::string& winName, const Json::Value& headers);
Json::Value WinExtraHeaders(const std::string& winName);

// What a page's browser's requests get: its window's headers with its own over them.
Json::Value PageRequestHeaders(const std::string& pageName, const std::string& winName);

}  // namespace duvo3
