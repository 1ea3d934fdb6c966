/*
 * Tests for the cross-origin rules. WhitelistAdmits admits a requester only through an entry whose
 * source origin is its own; the entry's protocol and domain must then match the target, and its
 * last flag lets sub-domains match as well. CrossOriginRouteUri places a whole target address
 * behind the reserved path of the application scheme, and CrossOriginRouteTarget reads it back
 * only for the matching id. Entry lists also convert to JSON and back.
 */
#include "host/common/cross_origin_whitelist.h"

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

// A requester reads a target only through an entry for its own origin: another origin, an
// opaque one or none at all reads nothing, whatever the entries of others allow.
TEST(WhitelistAdmitsTest, AdmitsTheEntrysSourceOriginForItsTargetsOnly) {
  const std::vector<CrossOriginEntry> entries = {
      {"duvo-app://exec-id", "http", "localhost", false},
      {"https://a.test", "https", "Example.com", true},
      {"HTTP://B.test:80/", "http", "", false},
  };
  const struct Case {
    const char* origin;
    const char* target;
    bool admitted;
  } cases[] = {
      {"duvo-app://exec-id", "http://localhost/secret", true},
      {"duvo-app://exec-id", "http://LOCALHOST:8080/secret?x#y", true},  // any port
      {"duvo-app://exec-id", "https://localhost/secret", false},         // protocol differs
      {"duvo-app://exec-id", "http://sub.localhost/secret", false},      // no sub-domains
      {"duvo-app://exec-id", "http://localhost.evil/secret", false},
      {"duvo-app://other-id", "http://localhost/secret", false},
      {"null", "http://localhost/secret", false},
      {"", "http://localhost/secret", false},
      {"http://localhost", "http://localhost/secret", false},
      {"https://a.test", "https://example.com/x", true},
      {"https://a.test", "https://deep.sub.example.com/x", true},
      {"https://a.test", "https://badexample.com/x", false},
      {"https://a.test", "http://example.com/x", false},
      {"https://a.test:8443", "https://example.com/x", false},
      {"https://sub.a.test", "https://example.com/x", false},
      {"http://b.test", "http://anything.test/x", true},  // an empty domain: any host
      {"http://b.test:81", "http://anything.test/x", false},
      {"http://b.test", "about:blank", false},
      {"http://b.test", "", false},
  };
  // The message printed on a failure names the origin and the target of the case.
  for (const Case& c : cases) {
    EXPECT_EQ(WhitelistAdmits(entries, c.origin, c.target), c.admitted)
        << c.origin << " -> " << c.target;
  }
  // An empty entry list admits no request.
  EXPECT_FALSE(WhitelistAdmits({}, "duvo-app://exec-id", "http://localhost/secret"));
}

// The route has no '#', so the target's query and fragment travel inside the route's query part
// and read back byte for byte. The id compares without case, and any other id reads nothing.
TEST(CrossOriginRouteTest, CarriesTheTargetWholeAndKnowsOnlyItsOwnAddress) {
  for (const char* target : {"http://localhost:8000/secret?a=1&b=%2F#x",
                             "https://h.test/p%C3%A4th?q=a+b", "http://h.test/?next=http://x/"}) {
    const std::string uri = CrossOriginRouteUri("exec-id", target);
    EXPECT_EQ(uri.rfind("duvo-app://exec-id/.duvo3-cross-origin?", 0), 0u) << uri;
    EXPECT_EQ(uri.find('#'), std::string::npos) << uri;
    EXPECT_EQ(CrossOriginRouteTarget("exec-id", uri), std::string(target));
    EXPECT_EQ(CrossOriginRouteTarget("EXEC-ID", uri), std::string(target));
    EXPECT_EQ(CrossOriginRouteTarget("other-id", uri), std::nullopt);
  }
  // A missing or empty query, the marker placed in the query rather than the path, and a target
  // that decodes to a NUL byte all read as no target.
  for (const char* other : {"duvo-app://exec-id/.duvo3-cross-origin", "duvo-app://exec-id/index.html",
                            "duvo-app://exec-id/.duvo3-cross-origin?", "duvo-app://exec-id/x?.duvo3-cross-origin?a",
                            "duvo-app://exec-id/.duvo3-cross-origin?http%3A%2F%2Fh%00x"}) {
    EXPECT_EQ(CrossOriginRouteTarget("exec-id", other), std::nullopt) << other;
  }
}

// A document at the reserved address is never the application's, however its address is
// written; only that path of the application scheme is reserved.
TEST(CrossOriginRouteTest, KnowsTheReservedAddressInEveryWriting) {
  // The reserved path is recognised whatever the case, with a percent-encoded dot, with no query
  // and under any id. An extra path segment, the marker in the query, or another scheme is not
  // reserved.
  const struct {
    const char* uri;
    bool reserved;
  } cases[] = {
      {"duvo-app://exec-id/.duvo3-cross-origin?http%3A%2F%2Fh%2F", true},
      {"DUVO-APP://Exec-Id/.DUVO3-CROSS-ORIGIN?x", true},
      {"duvo-app://exec-id/%2Eduvo3-cross-origin?x", true},
      {"duvo-app://exec-id/.duvo3-cross-origin", true},
      {"duvo-app://other/.duvo3-cross-origin?x", true},
      {"duvo-app://exec-id/.duvo3-cross-origin/x?y", false},
      {"duvo-app://exec-id/index.html?.duvo3-cross-origin", false},
      {"http://exec-id/.duvo3-cross-origin?x", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCrossOriginRouteAddress(c.uri), c.reserved) << c.uri;
}

// Items that are not entries are skipped: a text, an empty array, or an array whose flag is the
// text "true" rather than a bool. Input that is not an array gives an empty list.
TEST(CrossOriginEntriesJsonTest, RoundTripsAndLeavesOutWhatIsNoEntry) {
  const std::vector<CrossOriginEntry> entries = {{"duvo-app://a", "http", "", false},
                                                 {"https://b.test", "https", "c.test", true}};
  EXPECT_EQ(CrossOriginEntriesFromJson(CrossOriginEntriesToJson(entries)), entries);
  Json::Value mixed = CrossOriginEntriesToJson(entries);
  mixed.append("text");
  mixed.append(Json::Value(Json::arrayValue));
  Json::Value wrong(Json::arrayValue);
  for (const char* item : {"o", "p", "d", "true"}) wrong.append(item);  // a text, not a bool
  mixed.append(wrong);
  EXPECT_EQ(CrossOriginEntriesFromJson(mixed), entries);
  EXPECT_TRUE(CrossOriginEntriesFromJson(Json::Value()).empty());
  EXPECT_TRUE(CrossOriginEntriesFromJson(Json::Value("x")).empty());
}

}  // namespace
}  // namespace duvo3
