// Whose extra headers the requests of each browser carry.
#include "host/renderer/events/request_headers.h"

#include <gtest/gtest.h>

#include "host/renderer/api/app_object.h"
#include "host/renderer/process_app.h"
#include "lib/base/text.h"
#include "windows/renderer/win_extra_headers.h"
#include "windows/renderer/win_renderer_parts.h"

namespace duvo3 {
namespace {

// Browsers 1 to 4 are announced with identities of type app, win, page and win, browser 5 without
// one, and browser 6 never. The application's headers go to the app browser, a window's headers
// are found by its name, and a page uses the window named in its identity's last field.
TEST(RequestHeadersTest, EachBrowserCarriesItsOwnersHeaders) {
  auto app = std::make_shared<AppObject>(1);
  app->extraHeaders() = ParseJsonText(R"({"X-App":"a"})");
  ReplaceAppObject(app);
  RegisterWinHeaderSources();
  SetWinExtraHeaders("main", ParseJsonText(R"({"X-Win":"main"})"));
  SetWinExtraHeaders("side", ParseJsonText(R"({"X-Win":"side"})"));
  ProcessApp& process = CurrentProcessApp();
  process.OnBrowserCreated(1, BrowserIdentity{1, "app", "sample", ""});
  process.OnBrowserCreated(2, BrowserIdentity{2, "win", "main", ""});
  process.OnBrowserCreated(3, BrowserIdentity{3, "page", "p1", "side"});
  process.OnBrowserCreated(4, BrowserIdentity{4, "win", "plain", ""});
  // A browser announced without an identity; below it gets no headers, like browser 6, which was
  // never announced.
  process.OnBrowserCreated(5, std::nullopt);
  struct Case {
    int page;
    const char* headers;  // "" for none
  } cases[] = {
      {1, R"({"X-App":"a"})"},
      {2, R"({"X-Win":"main"})"},
      {3, R"({"X-Win":"side"})"},  // a page carries its window's
      {4, ""},
      {5, ""},
      {6, ""},
  };
  // An empty expected text means no headers reach that browser, as for the window "plain", which
  // never had any set.
  for (const Case& c : cases) EXPECT_EQ(JsonToText(OwnerExtraHeaders(c.page)), c.headers) << c.page;

  // Clearing the headers ends them.
  SetWinExtraHeaders("main", ParseJsonText(""));
  EXPECT_TRUE(OwnerExtraHeaders(2).isNull());
  // The side window's headers and the application object are process-wide, so they are reset here
  // to keep them from reaching later tests.
  SetWinExtraHeaders("side", Json::Value());
  ReplaceAppObject(nullptr);
}

}  // namespace
}  // namespace duvo3
