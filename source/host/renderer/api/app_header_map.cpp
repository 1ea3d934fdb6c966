/*
 * Turns the browser process's "SetHeaderMap" item into the AppObject's extra headers; a non-string
 * item, or text that does not parse to a JSON object, clears them.
 */
#include "host/renderer/api/app_header_map.h"

#include "host/renderer/api/app_object.h"
#include "lib/base/text.h"

namespace duvo3 {

void SetAppExtraHeaders(AppObject& app, const Json::Value& headers) {
  app.extraHeaders() = headers.isObject() ? headers : Json::Value();
}

void ApplyHeaderMapMessage(AppObject& app, const ObjectMessage& message) {
  const Json::Value& item = message.Argument(0);
  const Json::Value headers = item.isString() ? ParseJsonText(item.asString()) : Json::Value();
  SetAppExtraHeaders(app, headers);
}

}  // namespace duvo3
