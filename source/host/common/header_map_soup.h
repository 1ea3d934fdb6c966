// The extra request headers of an object merged into a request of the engine's network
// library, for the request hook of the web extension.
#pragma once

#include <libsoup/soup.h>

#include <json/json.h>

namespace duvo3 {

// JsonToHeaderMap on the request's headers; the headers are rewritten only when the merge
// changed them.
void ApplyExtraHeaders(const Json::Value& headers, SoupMessageHeaders* request);

}  // namespace duvo3
