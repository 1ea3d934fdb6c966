#include "host/common/trusted_origins.h"

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

struct TrustCase {
  const char* url;
  bool trusted;
};

TEST(TrustedOriginsTest, TrustsOnlyWholeMatchingOrigins) {
  const TrustedOrigins trust("My-App", {"http://127.0.0.1:8123", "https://example.com/"});
  const TrustCase cases[] = {
      // The application's own pages, whatever the path or case of scheme and host.
      {"duvo-app://my-app/index.html", true},
      {"DUVO-APP://My-App/sub/page.html?x=1#y", true},
      {"duvo-app://my-app", true},
      // Another application, or a host that merely starts with the id.
      {"duvo-app://other-app/index.html", false},
      {"duvo-app://my-app.evil.com/index.html", false},
      {"duvo-app://my-appx/index.html", false},
      // Listed origins: scheme, host and port must all match; default ports are the same.
      {"http://127.0.0.1:8123/page.html", true},
      {"http://127.0.0.1:8124/page.html", false},
      {"http://127.0.0.1/page.html", false},
      {"https://127.0.0.1:8123/page.html", false},
      {"https://example.com:443/a", true},
      {"https://example.com/", true},
      {"http://example.com/", false},
      {"https://sub.example.com/", false},
      {"https://example.com.evil.net/", false},
      // User information does not make another host trusted.
      {"http://127.0.0.1:8123@evil.com/", false},
      // Documents without a host of their own.
      {"about:blank", false},
      {"data:text/html,<p>x</p>", false},
      {"blob:duvo-app://my-app/0b3f", false},
      {"", false},
      {"not a url", false},
      // The reserved address of white-listed reads is no page of the application's, however
      // it is written; a trusted origin's page of that path is that origin's.
      {"duvo-app://my-app/.duvo3-cross-origin?http%3A%2F%2Fh.test%2F", false},
      {"DUVO-APP://MY-APP/.DUVO3-Cross-Origin?x", false},
      {"duvo-app://my-app/%2Eduvo3-cross-origin?x", false},
      {"duvo-app://my-app/.duvo3-cross-origin", false},
      {"duvo-app://my-app/.duvo3-cross-origin/x", true},
      {"http://127.0.0.1:8123/.duvo3-cross-origin?x", true},
  };
  for (const TrustCase& c : cases) {
    EXPECT_EQ(trust.Trusts(c.url), c.trusted) << c.url;
  }
}

struct DocumentCase {
  const char* url;
  const char* origin;  // the document's own, as self.origin gives it
  bool trusted;
};

TEST(TrustedOriginsTest, ADocumentIsTrustedByItsOwnOriginAndItsUrlAlike) {
  const TrustedOrigins trust("my-app", {"http://127.0.0.1:8123"});
  const DocumentCase cases[] = {
      {"duvo-app://my-app/index.html", "duvo-app://my-app", true},
      {"duvo-app://My-App/index.html", "duvo-app://My-App", true},
      {"http://127.0.0.1:8123/page.html", "http://127.0.0.1:8123", true},
      // Sandboxed (by attribute or by a CSP header): the URL is trusted, the origin opaque.
      {"duvo-app://my-app/index.html", "null", false},
      {"http://127.0.0.1:8123/page.html", "null", false},
      // An origin that could not be read.
      {"duvo-app://my-app/index.html", "", false},
      // Documents that inherit a trusted origin without a URL of it stay without objects.
      {"about:blank", "duvo-app://my-app", false},
      {"about:srcdoc", "duvo-app://my-app", false},
      {"blob:duvo-app://my-app/0b3f", "duvo-app://my-app", false},
      // URL and origin of different origins, trusted or not.
      {"duvo-app://my-app/index.html", "http://127.0.0.1:8123", false},
      {"http://127.0.0.1:8124/page.html", "http://127.0.0.1:8123", false},
      {"http://127.0.0.1:8123/page.html", "http://127.0.0.1:8124", false},
      // An origin text with more than an origin is no origin.
      {"duvo-app://my-app/index.html", "duvo-app://my-app/index.html", false},
      // Whatever document the engine made at the reserved address of white-listed reads.
      {"duvo-app://my-app/.duvo3-cross-origin?http%3A%2F%2Fh.test%2F", "duvo-app://my-app", false},
  };
  for (const DocumentCase& c : cases) {
    EXPECT_EQ(trust.TrustsDocument(c.url, c.origin), c.trusted) << c.url << " " << c.origin;
  }
}

TEST(TrustedOriginsTest, OnlyTheApplicationsOwnUrlsAreApplicationUrls) {
  const TrustedOrigins trust("my-app", {"http://127.0.0.1:8123"});
  EXPECT_TRUE(trust.IsApplicationUrl("duvo-app://my-app/secret.js"));
  EXPECT_TRUE(trust.IsApplicationUrl("duvo-app://MY-APP/secret.js"));
  EXPECT_FALSE(trust.IsApplicationUrl("duvo-app://other/secret.js"));
  EXPECT_FALSE(trust.IsApplicationUrl("duvo-app:///secret.js"));
  EXPECT_FALSE(trust.IsApplicationUrl("http://127.0.0.1:8123/secret.js"));
  EXPECT_FALSE(TrustedOrigins().IsApplicationUrl("duvo-app://my-app/secret.js"));
}

TEST(TrustedOriginsTest, ListedTextsThatAreNoOriginAreLeftOut) {
  const TrustedOrigins trust("app", {"http://ok.test:81", "http://path.test/sub", "bare.test",
                                     "", "http://query.test/?a", "http://user@cred.test",
                                     "http://frag.test/#x"});
  ASSERT_EQ(trust.origins().size(), 2u);  // the application's own and ok.test
  EXPECT_TRUE(trust.Trusts("http://ok.test:81/x"));
  EXPECT_FALSE(trust.Trusts("http://path.test/sub/x"));
  EXPECT_FALSE(trust.Trusts("http://query.test/"));
  EXPECT_FALSE(trust.Trusts("http://cred.test/"));
}

TEST(TrustedOriginsTest, NoApplicationIdTrustsNothingOfTheScheme) {
  const TrustedOrigins trust("", {});
  EXPECT_FALSE(trust.Trusts("duvo-app:///index.html"));
  EXPECT_FALSE(trust.Trusts("duvo-app://x/index.html"));
  EXPECT_FALSE(TrustedOrigins().Trusts("duvo-app://x/index.html"));
}

}  // namespace
}  // namespace duvo3
