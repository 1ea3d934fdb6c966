// A handler holds a navigation or a main resource's response and decides later: the engine
// waits, goes on with the original request once when the hold is used, and a hold nobody decided
// is ignored when a newer load starts or the view goes. A failed load's error page can be kept
// away.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

// Holds every navigation to a path that begins with "/held" and every response of status 400
// or more; hides error pages while `hideErrors` is set.
class HoldingHandler : public QuietHandler {
 public:
  bool HoldNavigation(const std::shared_ptr<Browser>&, const NavigationRequest& request,
                      const std::shared_ptr<PolicyHold>& hold) override {
    if (request.url.find("/held") == std::string::npos) return false;
    navigations.push_back(hold);
    methods.push_back(request.method);
    return true;
  }
  bool HoldResponse(const std::shared_ptr<Browser>&, const ResponseInfo& response,
                    const std::shared_ptr<PolicyHold>& hold) override {
    if (response.httpStatus < 400) return false;
    responses.push_back(hold);
    lastResponse = response;
    return true;
  }
  bool HideErrorPage(const std::shared_ptr<Browser>&, const LoadError&,
                     const std::string& url) override {
    failed.push_back(url);
    return hideErrors;
  }
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kLoadStart) committed.push_back(event.Text());
  }

  std::vector<std::shared_ptr<PolicyHold>> navigations;
  std::vector<std::string> methods;
  std::vector<std::shared_ptr<PolicyHold>> responses;
  ResponseInfo lastResponse;
  std::vector<std::string> failed;
  std::vector<std::string> committed;
  bool hideErrors = false;
};

std::string Title(const Browser& browser) {
  const char* title = webkit_web_view_get_title(browser.view());
  return title != nullptr ? title : "";
}

TEST(PolicyHoldsTest, HeldDecisionsGoOnOnceOrAreIgnored) {
  const std::string folder = StartTestEngine("/tmp/duvo3-policy-holds-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  LocalHttpServer server;
  server.Serve("/held.html", 200, "text/html", "<title>held</title>");
  server.Serve("/plain.html", 200, "text/html", "<title>plain</title>");
  server.Serve("/form.html", 200, "text/html",
               "<form method=post action=/held-post.html><input name=a value=1></form>"
               "<script>document.forms[0].submit()</script>");
  server.Serve("/held-post.html", 200, "text/html", "<title>posted</title>");
  server.Serve("/gone.html", 410, "text/html", "<title>gone</title>",
               {{"X-Reason", "removed"}});
  auto handler = std::make_shared<HoldingHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 300, 200);
  ASSERT_TRUE(browser);

  // Held: nothing is asked of the server until the hold is used, and using it twice makes the
  // request once.
  browser->LoadUrl(server.Url("/held.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->navigations.size() == 1; }, 120));
  std::shared_ptr<PolicyHold> held = handler->navigations.back();
  EXPECT_TRUE(held->pending());
  EXPECT_EQ(held->url(), server.Url("/held.html"));
  held->Use();
  held->Use();
  EXPECT_EQ(held->state(), PolicyHold::State::kUsed);
  EXPECT_TRUE(RunUntil([&] { return Title(*browser) == "held"; }, 120)) << Title(*browser);
  EXPECT_EQ(server.Count("/held.html"), 1);

  // A form's held POST goes on as a POST with its body.
  browser->LoadUrl(server.Url("/form.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->navigations.size() == 2; }, 120));
  EXPECT_EQ(handler->methods.back(), "POST");
  handler->navigations.back()->Use();
  EXPECT_TRUE(RunUntil([&] { return Title(*browser) == "posted"; }, 120)) << Title(*browser);
  ASSERT_EQ(server.Count("/held-post.html"), 1);
  EXPECT_EQ(server.Last("/held-post.html").method, "POST");
  EXPECT_EQ(server.Last("/held-post.html").body, "a=1");

  // A newer load of the view ignores the held navigation: it is never made.
  browser->LoadUrl(server.Url("/held.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->navigations.size() == 3; }, 120));
  held = handler->navigations.back();
  browser->LoadUrl(server.Url("/plain.html"));
  EXPECT_TRUE(RunUntil([&] { return held->state() == PolicyHold::State::kIgnored; }, 120));
  EXPECT_TRUE(RunUntil([&] { return Title(*browser) == "plain"; }, 120)) << Title(*browser);
  held->Use();
  EXPECT_EQ(server.Count("/held.html"), 1);

  // A held response tells its status and headers; ignored, the view keeps its page; a later
  // one left to the engine's default shows the server's page without a second request.
  browser->LoadUrl(server.Url("/gone.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->responses.size() == 1; }, 120));
  EXPECT_EQ(handler->lastResponse.httpStatus, 410);
  EXPECT_EQ(handler->lastResponse.mimeType, "text/html");
  EXPECT_TRUE(handler->lastResponse.canShow);
  EXPECT_EQ(handler->lastResponse.requestMethod, "GET");
  bool toldHeader = false;
  for (const auto& [name, value] : handler->lastResponse.headers) {
    toldHeader = toldHeader || (name == "X-Reason" && value == "removed");
  }
  EXPECT_TRUE(toldHeader);
  handler->responses.back()->Ignore();
  browser->LoadUrl(server.Url("/gone.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->responses.size() == 2; }, 120));
  EXPECT_EQ(Title(*browser), "plain");
  handler->responses.back()->Default();
  EXPECT_EQ(handler->responses.back()->state(), PolicyHold::State::kUsed);
  EXPECT_TRUE(RunUntil([&] { return Title(*browser) == "gone"; }, 120)) << Title(*browser);
  EXPECT_EQ(server.Count("/gone.html"), 2);

  // A failed load asks about its error page: kept away, the next page is the first one the view
  // commits after it; shown, the error page is committed.
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/refused";
  for (const bool hide : {true, false}) {
    handler->hideErrors = hide;
    handler->committed.clear();
    handler->failed.clear();
    browser->LoadUrl(refused);
    ASSERT_TRUE(RunUntil([&] { return handler->failed.size() == 1; }, 120));
    browser->LoadUrl(server.Url("/plain.html"));
    ASSERT_TRUE(RunUntil([&] { return handler->committed.size() == (hide ? 1u : 2u); }, 120))
        << "hide " << hide;
    EXPECT_EQ(handler->committed.back(), server.Url("/plain.html"));
    EXPECT_EQ(handler->committed.front(), hide ? server.Url("/plain.html") : refused) << hide;
  }

  // The view's end ignores what it held.
  browser->LoadUrl(server.Url("/held.html"));
  ASSERT_TRUE(RunUntil([&] { return handler->navigations.size() == 4; }, 120));
  held = handler->navigations.back();
  browser->Destroy();
  EXPECT_EQ(held->state(), PolicyHold::State::kIgnored);

  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
