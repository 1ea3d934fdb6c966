/*
 * Merges an object's extra headers into the headers of an engine request.
 */
#include "host/common/header_map_soup.h"

#include "host/common/browser_helpers.h"

namespace duvo3 {

void ApplyExtraHeaders(const Json::Value& headers, SoupMessageHeaders* request) {
  if (request == nullptr || !headers.isObject() || headers.empty()) return;
  HeaderList list;
  soup_message_headers_foreach(
      request,
      [](const char* name, const char* value, gpointer data) {
        static_cast<HeaderList*>(data)->emplace_back(name, value);
      },
      &list);
  const HeaderList before = list;
  JsonToHeaderMap(headers, list);
  // Clearing and appending in list order keeps repeated headers; when the merge changed nothing
  // the request is left untouched.
  if (list == before) return;
  soup_message_headers_clear(request);
  for (const auto& [name, value] : list) {
    soup_message_headers_append(request, name.c_str(), value.c_str());
  }
}

}  // namespace duvo3
