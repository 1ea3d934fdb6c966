// Reading and writing cookies on the IE views' cookie manager: what a written cookie's data
// makes and what a read by name gives back.
#include "iepage/browser/ie_cookies.h"

#include <gtk/gtk.h>

#include <optional>

#include <gtest/gtest.h>

#include "engine/engine_test_support.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

constexpr int kAnswerSeconds = 120;

// An engine context with a cookie store of its own, in memory.
class CookieStore {
 public:
  CookieStore()
      : data_(webkit_website_data_manager_new_ephemeral()),
        context_(webkit_web_context_new_with_website_data_manager(data_.get())) {}
  WebKitCookieManager* manager() const {
    return webkit_website_data_manager_get_cookie_manager(data_.get());
  }

 private:
  GRef<WebKitWebsiteDataManager> data_;
  GRef<WebKitWebContext> context_;
};

std::string Get(WebKitCookieManager* manager, const std::string& url, const std::string& name) {
  std::optional<std::string> value;
  GetIeCookie(manager, url, name, [&](const std::string& text) { value = text; });
  if (!RunUntil([&] { return value.has_value(); }, kAnswerSeconds)) return "<no answer>";
  return *value;
}

std::optional<bool> Set(WebKitCookieManager* manager, const std::string& url,
                        const std::string& data) {
  std::optional<bool> taken;
  SetIeCookie(manager, url, data, [&](bool done) { taken = done; });
  RunUntil([&] { return taken.has_value(); }, kAnswerSeconds);
  return taken;
}

class IeCookiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
};

TEST(CookieValueNamedTest, TheFirstCookieOfThatExactName) {
  const std::vector<EngineCookie> cookies = {
      {"a", "1", "h"}, {"b", "", "h"}, {"a", "2", "h"}, {"A", "3", "h"}};
  EXPECT_EQ(CookieValueNamed(cookies, "a"), "1");
  EXPECT_EQ(CookieValueNamed(cookies, "A"), "3");
  EXPECT_EQ(CookieValueNamed(cookies, "b"), "");
  EXPECT_EQ(CookieValueNamed(cookies, "c"), "");
  EXPECT_EQ(CookieValueNamed({}, "a"), "");
}

// Each row writes its data for a URL, then reads by name for other URLs. The store refuses
// third-party cookies for pages, which must not stop a write: there is no page here at all.
TEST_F(IeCookiesTest, WrittenDataIsReadBackByNameWhereTheCookieApplies) {
  struct Read {
    const char* url;
    const char* name;
    const char* value;
  };
  struct Case {
    const char* url;
    const char* data;
    bool taken;
    std::vector<Read> reads;
  } cases[] = {
      {"http://127.0.0.1:8125/", "n=v",
       true,
       {{"http://127.0.0.1:8125/", "n", "v"},
        {"http://127.0.0.1:8125/any/page.html", "n", "v"},
        {"http://127.0.0.1:8125/", "N", ""},
        {"http://127.0.0.1:8125/", "missing", ""},
        {"http://127.0.0.2:8125/", "n", ""}}},
      // Written again: the new value replaces the old.
      {"http://127.0.0.1:8125/", "n=w x; Path=/", true, {{"http://127.0.0.1:8125/", "n", "w x"}}},
      {"http://site.example/a/page.html", "p=1; Path=/a",
       true,
       {{"http://site.example/a/other", "p", "1"}, {"http://site.example/b/", "p", ""}}},
      {"http://site.example/", "h=2; HttpOnly", true, {{"http://site.example/", "h", "2"}}},
      {"http://other.example/", "t=3; Domain=other.example",
       true,
       {{"http://www.other.example/", "t", "3"}, {"http://site.example/", "t", ""}}},
      {"https://secure.example/", "s=5; Secure",
       true,
       {{"https://secure.example/", "s", "5"}, {"http://secure.example/", "s", ""}}},
      // A domain the URL is not in, and a URL that is none, make no cookie.
      {"http://site.example/", "d=4; Domain=elsewhere.example",
       false,
       {{"http://elsewhere.example/", "d", ""}, {"http://site.example/", "d", ""}}},
      {"not a url", "x=1", false, {}},
  };
  CookieStore store;
  webkit_cookie_manager_set_accept_policy(store.manager(),
                                          WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " <- " + c.data);
    EXPECT_EQ(Set(store.manager(), c.url, c.data), c.taken);
    for (const Read& read : c.reads) {
      EXPECT_EQ(Get(store.manager(), read.url, read.name), read.value)
          << read.url << " " << read.name;
    }
  }
}

// Without a store the caller still gets its answer, before the call returns.
TEST_F(IeCookiesTest, WithoutAManagerTheAnswerComesAtOnce) {
  std::optional<std::string> value;
  GetIeCookie(nullptr, "http://127.0.0.1/", "n", [&](const std::string& text) { value = text; });
  EXPECT_EQ(value, std::optional<std::string>(""));
  std::optional<bool> taken;
  SetIeCookie(nullptr, "http://127.0.0.1/", "n=v", [&](bool done) { taken = done; });
  EXPECT_EQ(taken, std::optional<bool>(false));
}

}  // namespace
}  // namespace duvo3
