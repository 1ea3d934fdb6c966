#include "host/browser/cross_origin_route.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace duvo3 {
namespace {

// What the page asked for reaches the target; what speaks of the hop to the host does not.
TEST(CrossOriginRouteHeadersTest, ForwardsThePagesHeadersWithoutTheHop) {
  const HeaderList page = {{"Origin", "duvo-app://a"},     {"Accept", "*/*"},
                           {"X-Custom", "1"},              {"sec-fetch-mode", "cors"},
                           {"Sec-Fetch-Site", "cross-site"}, {"Content-Type", "application/json"},
                           {"content-length", "3"},        {"Host", "a"},
                           {"Cookie", "k=v"},              {"Authorization", "Bearer t"},
                           {"x-duvo3-route", "mark"},      {"X-Duvo3-Read", "token"}};
  EXPECT_EQ(ForwardedRequestHeaders(page),
            (HeaderList{{"Accept", "*/*"},
                        {"X-Custom", "1"},
                        {"Content-Type", "application/json"},
                        {"Authorization", "Bearer t"}}));
}

// The answer admits the requester alone, whatever the target itself allowed, and lets it read
// every header that passes; the target's cookies never become the application's.
TEST(CrossOriginRouteHeadersTest, AnswersForTheRequesterAlone) {
  const HeaderList target = {{"Content-Type", "text/plain"},
                             {"Access-Control-Allow-Origin", "*"},
                             {"access-control-allow-credentials", "false"},
                             {"Set-Cookie", "s=1"},
                             {"X-Token", "a"},
                             {"x-token", "b"},
                             {"Type", "t"},
                             {"Content-Encoding", "gzip"},
                             {"Content-Length", "10"},
                             {"Vary", "Accept"}};
  EXPECT_EQ(AnsweredHeaders(target, "https://b.test"),
            (HeaderList{{"Content-Type", "text/plain"},
                        {"X-Token", "a"},
                        {"x-token", "b"},
                        {"Type", "t"},
                        {"Content-Security-Policy", "sandbox"},
                        {"Access-Control-Allow-Origin", "https://b.test"},
                        {"Access-Control-Allow-Credentials", "true"},
                        {"Vary", "Origin"},
                        {"Access-Control-Expose-Headers", "Content-Type, X-Token, Type"}}));
  EXPECT_EQ(AnsweredHeaders({}, "duvo-app://a"),
            (HeaderList{{"Content-Security-Policy", "sandbox"},
                        {"Access-Control-Allow-Origin", "duvo-app://a"},
                        {"Access-Control-Allow-Credentials", "true"},
                        {"Vary", "Origin"}}));
  // The target's own policy stays; the sandbox is added to it, never left out.
  const HeaderList policies = AnsweredHeaders({{"Content-Security-Policy", "default-src *"}}, "o");
  EXPECT_EQ(std::count(policies.begin(), policies.end(),
                       std::pair<std::string, std::string>{"Content-Security-Policy", "sandbox"}),
            1);
  EXPECT_EQ(RefusedRouteHeaders(), (HeaderList{{"Content-Security-Policy", "sandbox"},
                                               {"Content-Type", "text/plain"}}));
}

// The read's credentials mode is the host's to read, never the target's; a read says "include"
// to carry cookies, and anything else reads without them.
TEST(CrossOriginRouteHeadersTest, ReadsWithCookiesOnlyWhenTheReadIncludesThem) {
  struct Case {
    HeaderList headers;
    bool withCookies;
  };
  const Case cases[] = {
      {{{"X-Duvo3-Credentials", "include"}}, true},
      {{{"x-duvo3-credentials", "INCLUDE"}}, true},
      {{{"X-Duvo3-Credentials", "same-origin"}}, false},
      {{{"X-Duvo3-Credentials", "omit"}}, false},
      {{{"X-Duvo3-Credentials", " include"}}, false},
      {{{"Cookie", "a=b"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadsWithCookies(c.headers), c.withCookies)
        << (c.headers.empty() ? "none" : c.headers[0].second);
    EXPECT_TRUE(ForwardedRequestHeaders(c.headers).empty());
  }
}

// A redirect to another origin (host, port or scheme) leaves the page's Authorization behind;
// within the origin it goes on, and every other header goes on either way.
TEST(CrossOriginRouteHeadersTest, RedirectsKeepAuthorizationWithinTheOrigin) {
  const HeaderList page = {{"Accept", "*/*"}, {"authorization", "Bearer t"}, {"X-Custom", "1"}};
  const HeaderList without = {{"Accept", "*/*"}, {"X-Custom", "1"}};
  struct Case {
    const char* from;
    const char* to;
    HeaderList want;
  };
  const Case cases[] = {
      {"http://a.test/x", "http://a.test/y?z", page},
      {"http://a.test/x", "http://A.test:80/y", page},
      {"http://a.test/x", "http://b.test/x", without},
      {"http://a.test/x", "http://a.test:81/x", without},
      {"http://a.test/x", "https://a.test/x", without},
      {"http://a.test/x", "not an address", without},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RedirectedRequestHeaders(page, c.from, c.to), c.want) << c.from << " -> " << c.to;
  }
}

// The page is told a body's length only when the bytes that come are exactly those.
TEST(CrossOriginRouteHeadersTest, TellsTheBodysLengthOnlyWhenItIsKnown) {
  struct Case {
    const char* method;
    int status;
    HeaderList headers;
    std::int64_t length;
  };
  const Case cases[] = {
      {"GET", 200, {{"Content-Length", "12"}}, 12},
      {"GET", 200, {{"Content-Length", "12"}, {"Content-Encoding", "identity"}}, 12},
      {"GET", 200, {{"Content-Length", "12"}, {"Content-Encoding", "gzip"}}, -1},
      {"GET", 200, {{"Transfer-Encoding", "chunked"}}, -1},
      {"GET", 200, {{"Content-Length", "-3"}}, -1},
      {"GET", 200, {{"Content-Length", "1x"}}, -1},
      {"GET", 200, {}, -1},
      {"HEAD", 200, {{"Content-Length", "12"}}, 0},
      {"GET", 204, {{"Content-Length", "12"}}, 0},
      {"GET", 304, {{"Content-Length", "12"}}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsweredBodyLength(c.method, c.status, c.headers), c.length)
        << c.method << " " << c.status;
  }
}

TEST(CrossOriginRouteHeadersTest, PreflightAllowsWhatIsAskedFor) {
  EXPECT_EQ(PreflightHeaders({{"Access-Control-Request-Method", "PUT"},
                              {"Access-Control-Request-Headers", "x-custom, content-type"}},
                             "duvo-app://a"),
            (HeaderList{{"Content-Security-Policy", "sandbox"},
                        {"Access-Control-Allow-Origin", "duvo-app://a"},
                        {"Access-Control-Allow-Credentials", "true"},
                        {"Vary", "Origin"},
                        {"Access-Control-Allow-Methods", "PUT"},
                        {"Access-Control-Allow-Headers", "x-custom, content-type"}}));
}

}  // namespace
}  // namespace duvo3
