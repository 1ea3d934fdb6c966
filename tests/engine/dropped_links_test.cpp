// Which links a view counts as dropped onto it: only a drag's links once it is dropped there,
// not those of a drag that merely passed over, whatever order the toolkit's signals come in.
#include "engine/dropped_links.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

TEST(DroppedLinksTest, OnlyADropMakesItsLinksDropped) {
  // A step: "offer N URL", "drop N", "forget"; then the URLs a navigation takes as dropped and
  // those it does not.
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> steps;
    std::vector<std::string> dropped;
    std::vector<std::string> notDropped;
  };
  const Case cases[] = {
      {"a drag that passes over", {{"offer", "1", "a"}}, {}, {"a"}},
      {"a drag dropped", {{"offer", "1", "a"}, {"offer", "1", "b"}, {"drop", "1"}}, {"a", "b"}, {}},
      {"data that comes after the drop", {{"drop", "1"}, {"offer", "1", "a"}}, {"a"}, {}},
      {"a drag that passed over, then another dropped",
       {{"offer", "1", "a"}, {"offer", "2", "b"}, {"drop", "2"}}, {"b"}, {"a"}},
      {"the next drag after a drop only passes", {{"offer", "1", "a"}, {"drop", "1"}, {"offer", "2", "b"}},
       {"a"}, {"b"}},
      {"a new document forgets the drops", {{"offer", "1", "a"}, {"drop", "1"}, {"forget"}}, {}, {"a"}},
      {"but not the drag on its way", {{"offer", "1", "a"}, {"forget"}, {"drop", "1"}}, {"a"}, {}},
  };
  for (const Case& row : cases) {
    DroppedLinks links;
    for (const auto& step : row.steps) {
      if (step[0] == "offer") links.Offered(std::stoull(step[1]), step[2]);
      if (step[0] == "drop") links.Dropped(std::stoull(step[1]));
      if (step[0] == "forget") links.Forget();
    }
    for (const std::string& url : row.notDropped) EXPECT_FALSE(links.Take(url)) << row.what << ": " << url;
    for (const std::string& url : row.dropped) {
      EXPECT_TRUE(links.Take(url)) << row.what << ": " << url;
      // Its one load is taken; the page's own navigation of it later is the page's.
      EXPECT_FALSE(links.Take(url)) << row.what << ": " << url;
    }
  }
}

TEST(DroppedLinksTest, TheLatestDropsAreKept) {
  DroppedLinks links;
  for (std::size_t i = 0; i <= DroppedLinks::kKept; ++i) {
    links.Offered(i + 1, "u" + std::to_string(i));
    links.Dropped(i + 1);
  }
  EXPECT_FALSE(links.Take("u0"));
  for (std::size_t i = 1; i <= DroppedLinks::kKept; ++i) EXPECT_TRUE(links.Take("u" + std::to_string(i))) << i;
}

}  // namespace
}  // namespace duvo3
