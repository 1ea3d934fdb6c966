// The latest values kept for a few keys: a key told again keeps only its newest value and
// counts once, and past the capacity the key told longest ago goes.
//
// The standard containers check their preconditions in this file, so that a pop from an empty
// deque aborts here instead of passing unseen.
#define _GLIBCXX_ASSERTIONS 1

#include <gtest/gtest.h>

#include <string>

#include "lib/base/recent_entries.h"

namespace duvo3 {
namespace {

TEST(RecentEntriesTest, TheNewestValueOfAKeyIsKeptAndTheOldestKeyGoesFirst) {
  RecentEntries<std::string, int> entries(3);
  EXPECT_EQ(entries.Find("a"), nullptr);
  entries.Put("a", 1);
  entries.Put("b", 2);
  entries.Put("a", 3);  // "a" is now the newest, and counts once
  entries.Put("c", 4);
  ASSERT_NE(entries.Find("a"), nullptr);
  EXPECT_EQ(*entries.Find("a"), 3);
  entries.Put("d", 5);  // "b", told longest ago, goes
  EXPECT_EQ(entries.Find("b"), nullptr);
  for (const auto& [key, value] : {std::pair{"a", 3}, std::pair{"c", 4}, std::pair{"d", 5}}) {
    ASSERT_NE(entries.Find(key), nullptr) << key;
    EXPECT_EQ(*entries.Find(key), value) << key;
  }
}

// A capacity of 0 keeps nothing, also for a key told again or many keys in turn.
TEST(RecentEntriesTest, ACapacityOfZeroKeepsNothing) {
  RecentEntries<std::string, int> entries(0);
  for (const char* key : {"a", "a", "b", "c"}) {
    entries.Put(key, 1);
    EXPECT_EQ(entries.Find(key), nullptr) << key;
  }
}

}  // namespace
}  // namespace duvo3
