#include "engine/context_session.h"

#include <gtest/gtest.h>

#include "engine/cookie_store.h"

namespace duvo3 {
namespace {

// The session takes the context's proxy as the context's options hold it: a fixed proxy with
// the context's own list of direct hosts (loopback among them), none when the switches say so,
// the desktop's resolver otherwise (a script runs in the engine's network process only).
TEST(ContextSessionTest, TakesTheContextsProxy) {
  struct Case {
    std::map<std::string, std::string> switches;
    SessionProxy want;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"proxy-server", "127.0.0.1:3128"}},
       {SessionProxy::Kind::kFixed, "http://127.0.0.1:3128", {"localhost", "127.0.0.0/8", "::1"}}},
      {{{"proxy-server", "socks5://p:1080"}, {"proxy-bypass-list", "<-loopback>;*.lan"}},
       {SessionProxy::Kind::kFixed, "socks5://p:1080", {"*.lan"}}},
      {{{"proxy-server", "p:1"}, {"no-proxy-server", ""}}, {SessionProxy::Kind::kNone, "", {}}},
      {{{"proxy-pac-url", "http://127.0.0.1/proxy.pac"}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SessionProxyFor(NetworkOptionsFromSwitches(c.switches)), c.want)
        << (c.switches.empty() ? "no switch" : c.switches.begin()->first);
  }
}

// Cookies kept to their own site go only with reads by documents of that site.
TEST(ContextSessionTest, TellsOneSiteFromAnother) {
  struct Case {
    const char* origin;
    const char* url;
    bool same;
  };
  const Case cases[] = {
      {"https://a.example.com", "https://b.example.com/x", true},
      {"http://example.com", "https://www.example.com/", true},
      {"https://a.example.com", "https://example.org/", false},
      {"duvo-app://my-app", "http://localhost:8080/", false},
      {"http://localhost:1", "http://LOCALHOST:2/", true},
      {"http://127.0.0.1:1", "http://127.0.0.2/", false},
      {"https://a.github.io", "https://b.github.io/", false},  // a public suffix
      {"", "http://localhost/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameSite(c.origin, c.url), c.same) << c.origin << " " << c.url;
}

}  // namespace
}  // namespace duvo3
