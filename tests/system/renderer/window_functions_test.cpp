// The masks of enumWindows: whole text against whole pattern, "*" and "?" only.
#include "system/renderer/window_functions.h"

#include <gtest/gtest.h>

namespace duvo3::testing {
namespace {

TEST(WindowFunctionsTest, MasksMatchTheWholeTextWithStarAndQuestionMark) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "x", false},
      {"Note*", "Notepad", true},
      {"Note*", "My Notepad", false},
      {"*pad", "My Notepad", true},
      {"*pad", "Notepad++", false},
      {"N?te*", "Notepad", true},
      {"N?te*", "Nte", false},
      {"?", "", false},
      {"??", "ab", true},
      {"??", "abc", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZcd", false},
      {"*a*a*a", "aaaa", true},
      {"*a*a*a", "aab", false},
      {"**x**", "x", true},
      {"notepad", "Notepad", false},  // exact case
      {"*?", "", false},
      {"*?", "\xC3\xBC", true},      // any byte, so a two-byte letter as well
      {"?", "\xC3\xBC", false},      // ... but "?" takes one byte of it
      {"a\\*", "a\\xyz", true},      // no escapes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(MatchMask(c.pattern, c.text), c.matches);
  }
}

}  // namespace
}  // namespace duvo3::testing
