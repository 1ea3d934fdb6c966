// What the web extension routes to the host for the cross-origin list: only a read the list
// admits for the reader's origin, and only with a token issued for that origin, once.
#include "host/renderer/script_reads.h"

#include <string>

#include <gtest/gtest.h>

#include "host/common/cross_origin_whitelist.h"
#include "lib/messaging/object_kind.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"

namespace duvo3 {
namespace {

TEST(ReadTokensTest, ATokenServesOneRequestOfTheOriginItWasIssuedFor) {
  const std::string token = IssueReadToken("duvo-app://a");
  ASSERT_FALSE(token.empty());
  EXPECT_NE(IssueReadToken("duvo-app://a"), token);
  // Taken by a request of another origin, it is gone for its own as well.
  EXPECT_FALSE(TakeReadToken(token, "http://b.test"));
  EXPECT_FALSE(TakeReadToken(token, "duvo-app://a"));

  const std::string next = IssueReadToken("http://b.test");
  for (const char* forged : {"", "forged", "null"}) EXPECT_FALSE(TakeReadToken(forged, "http://b.test"));
  EXPECT_TRUE(TakeReadToken(next, "HTTP://B.test:80"));  // the same origin, written otherwise
  EXPECT_FALSE(TakeReadToken(next, "http://b.test"));

  // An opaque origin has no read to mark.
  const std::string opaque = IssueReadToken("null");
  EXPECT_FALSE(TakeReadToken(opaque, "null"));

  // Tokens never used are forgotten, the oldest first, so none lasts for ever.
  const std::string oldest = IssueReadToken("duvo-app://a");
  for (int i = 0; i < 600; ++i) IssueReadToken("duvo-app://a");
  EXPECT_FALSE(TakeReadToken(oldest, "duvo-app://a"));
  const std::string newest = IssueReadToken("duvo-app://a");
  EXPECT_TRUE(TakeReadToken(newest, "duvo-app://a"));
}

class ListAdmitsReadTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    HostInstanceId() = "5151";
    OpenSharedState(3);
  }
};

TEST_F(ListAdmitsReadTest, AdmitsWhatTheHostPublishedForTheReadersOrigin) {
  EXPECT_FALSE(ListAdmitsRead("duvo-app://a", "http://far.test/x"));  // nothing published yet
  Json::Value member(Json::objectValue);
  member[CrossOriginListMember(HostInstanceId())] = CrossOriginEntriesToJson(
      {{"duvo-app://a", "http", "far.test", false}, {"http://far.test", "http", "", false},
       {"duvo-app://a", "https", "safe.test", false}, {"duvo-app://a", "ftp", "", false}});
  ASSERT_TRUE(RegistryPut(kObjectKindApp, member));
  struct Case {
    const char* origin;
    const char* url;
    bool admitted;
  } cases[] = {
      {"duvo-app://a", "http://far.test/x?y", true},
      {"duvo-app://a", "http://far.test:8080/", true},
      {"duvo-app://a", "https://safe.test/", true},
      {"duvo-app://a", "http://near.test/", false},
      {"duvo-app://b", "http://far.test/", false},
      {"null", "http://far.test/", false},
      {"", "http://far.test/", false},
      // Only http and https reads go to the host.
      {"duvo-app://a", "ftp://far.test/", false},
      // A read of the reader's own origin is none of the list's business.
      {"http://far.test", "http://far.test/x", false},
      {"http://far.test", "http://other.test/x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListAdmitsRead(c.origin, c.url), c.admitted) << c.origin << " -> " << c.url;
  }
}

}  // namespace
}  // namespace duvo3
