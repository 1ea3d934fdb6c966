// The application's extra request headers in the application browser's web process, where
// the request hook adds them to every request of that browser.
#pragma once

#include <json/json.h>

#include "lib/messaging/object_message.h"

namespace duvo3 {

class AppObject;

// Makes `headers` the application's extra headers in this process: an object, anything else
// meaning none.
void SetAppExtraHeaders(AppObject& app, const Json::Value& headers);

// Takes the headers of the browser process's "SetHeaderMap" ([2] the JSON text of an object;
// anything else, "" included, means none) into the AppObject's extraHeaders.
void ApplyHeaderMapMessage(AppObject& app, const ObjectMessage& message);

}  // namespace duvo3
