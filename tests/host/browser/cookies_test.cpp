// The cookie texts and which cookies a deletion takes.
#include "host/browser/cookies.h"

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"

namespace duvo3 {
namespace {

TEST(CookieTextTest, JoinsPairsInOrderWithoutBlanks) {
  EXPECT_EQ(JoinCookiePairs({}), "");
  EXPECT_EQ(JoinCookiePairs({{"a", "1"}}), "a=1");
  EXPECT_EQ(JoinCookiePairs({{"a", "1"}, {"b", "2"}}), "a=1;b=2");
  EXPECT_EQ(JoinCookiePairs({{"e", ""}, {"s", "x y"}}), "e=;s=x y");
}

TEST(CookieDeletionTest, HostOnlyWithoutANameAndEveryVisibleCookieWithOne) {
  struct Case {
    const char* host;
    const char* name;
    const char* domain;
    const char* cookie;
    bool deleted;
  } cases[] = {
      // Without a name: the host's own cookies only.
      {"www.example.com", "", "www.example.com", "a", true},
      {"www.example.com", "", "WWW.Example.com", "a", true},
      {"www.example.com", "", ".example.com", "a", false},
      {"www.example.com", "", "other.com", "a", false},
      // With a name: host and domain cookies of that name.
      {"www.example.com", "a", "www.example.com", "a", true},
      {"www.example.com", "a", ".example.com", "a", true},
      {"example.com", "a", ".example.com", "a", true},
      {"www.example.com", "a", "www.example.com", "b", false},
      {"www.example.com", "a", ".ample.com", "a", false},
      {"badexample.com", "a", ".example.com", "a", false},
      {"www.example.com", "a", "example.com", "a", false},
      // No host: nothing (an empty URL is the delete-everything case, handled before).
      {"", "", "", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.name + " " + c.domain + " " + c.cookie);
    EXPECT_EQ(CookieMatchesDeletion(c.host, c.name, c.domain, c.cookie), c.deleted);
  }
}

class CookieReadTest : public SharedStateTest {};

// Without the engine there are no cookies to wait for: a waiting caller is let go at once.
TEST_F(CookieReadTest, ReleasesAWaitingCallerWhenThereIsNoEngine) {
  OpenSharedState(55);
  DrainCallSemaphore(55);
  CollectUrlCookies("http://127.0.0.1/", 55, 9);
  EXPECT_EQ(DrainCallSemaphore(55), 1);
  CollectUrlCookies("http://127.0.0.1/", 55, 0);  // nobody waits: nothing to release
  EXPECT_EQ(DrainCallSemaphore(55), 0);
}

}  // namespace
}  // namespace duvo3
