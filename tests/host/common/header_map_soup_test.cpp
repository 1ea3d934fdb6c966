// The extra headers merged into a request of the engine's network library.
#include "host/common/header_map_soup.h"

#include <gtest/gtest.h>

#include "host/common/browser_helpers.h"

namespace duvo3 {
namespace {

// The list is collected in header order; data points to the list being filled.
HeaderList Read(SoupMessageHeaders* headers) {
  HeaderList list;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        static_cast<HeaderList*>(data)->emplace_back(name, value);
      },
      &list);
  return list;
}

// This is the same merge on the network library's headers. Accept is replaced in place, User-Agent
// is kept, X-App is added at the end, and X-Split is dropped because of its line break.
TEST(SoupHeaderMapTest, MergesIntoTheRequestHeaders) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
  soup_message_headers_append(headers, "Accept", "text/html");
  soup_message_headers_append(headers, "User-Agent", "engine");
  Json::Value extra(Json::objectValue);
  extra["Accept"] = 2;
  extra["X-App"] = "1";
  extra["X-Split"] = "a\r\nX-Injected: 1";
  ApplyExtraHeaders(extra, headers);
  EXPECT_EQ(Read(headers), (HeaderList{{"Accept", "2"}, {"User-Agent", "engine"}, {"X-App", "1"}}));

  // Neither a null value nor an empty object adds a header, so the three headers stay.
  ApplyExtraHeaders(Json::Value(), headers);
  ApplyExtraHeaders(Json::Value(Json::objectValue), headers);
  EXPECT_EQ(Read(headers).size(), 3u);
  ApplyExtraHeaders(extra, nullptr);  // no request: nothing to do
  soup_message_headers_unref(headers);
}

}  // namespace
}  // namespace duvo3
