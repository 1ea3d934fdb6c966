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
