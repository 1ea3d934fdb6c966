// Who started a load whose server's redirect to another scheme the engine refused, as the
// browser tells its handler: the host for its own loads, the document the view showed for
// the loads of its pages (frames included), the opener's document for a popup's first load,
// and the page a load made on a page's behalf names.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

constexpr const char* kTarget = "elsewhere://app/target.html?from=server";

struct Refusal {
  int browserId = -1;
  std::string url;
  LoadStarter starter;
};

// Records every refused redirect and leaves it refused; lets every popup be made.
class RefusalHandler : public QuietHandler {
 public:
  bool OnRedirectRefused(const std::shared_ptr<Browser>& browser, const std::string& url,
                         const LoadStarter& starter) override {
    refusals.push_back({browser->id(), url, starter});
    return false;
  }
  void OnPopupCreated(const std::shared_ptr<Browser>&, const std::shared_ptr<Browser>& popup,
                      const PopupRequest&) override {
    popups.push_back(popup);
  }

  std::vector<Refusal> refusals;
  std::vector<std::shared_ptr<Browser>> popups;
};

TEST(RedirectStartersTest, TheRefusedRedirectNamesWhoStartedTheLoad) {
  const std::string folder = StartTestEngine("/tmp/duvo3-redirect-starters-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  LocalHttpServer server;
  server.Serve("/redirect", 302, "text/plain", "", {{"Location", kTarget}});
  server.Serve("/location.html", 200, "text/html",
               "<script>location.href = '/redirect'</script>");
  server.Serve("/framed.html", 200, "text/html", "<iframe src='/top.html'></iframe>");
  server.Serve("/top.html", 200, "text/html", "<script>top.location.href = '/redirect'</script>");
  server.Serve("/opener.html", 200, "text/html", "<script>window.open('/redirect')</script>");
  const std::string elsewhere = "http://elsewhere.invalid/page.html";

  struct Case {
    const char* label;
    std::string load;
    LoadStarter loadFor;
    bool inPopup;
    LoadStarter expected;
  };
  const std::vector<Case> cases = {
      {"the host's own load", server.Url("/redirect"), LoadStarter(), false, LoadStarter()},
      {"a load the host makes for a page", server.Url("/redirect"), LoadStarter::Document(elsewhere),
       false, LoadStarter::Document(elsewhere)},
      {"a page that sets its location", server.Url("/location.html"), LoadStarter(), false,
       LoadStarter::Document(server.Url("/location.html"))},
      {"a frame that sends the page on", server.Url("/framed.html"), LoadStarter(), false,
       LoadStarter::Document(server.Url("/framed.html"))},
      {"a popup's first load", server.Url("/opener.html"), LoadStarter(), true,
       LoadStarter::Document(server.Url("/opener.html"))},
  };
  auto handler = std::make_shared<RefusalHandler>();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 300, 200);
    ASSERT_TRUE(browser);
    const std::size_t before = handler->refusals.size();
    const std::size_t popupsBefore = handler->popups.size();
    browser->LoadUrl(row.load, row.loadFor);
    ASSERT_TRUE(RunUntil([&] { return handler->refusals.size() > before; }, 20));
    const Refusal& refusal = handler->refusals.back();
    EXPECT_EQ(refusal.url, kTarget);
    EXPECT_EQ(refusal.starter.host, row.expected.host);
    EXPECT_EQ(refusal.starter.document, row.expected.document);
    if (row.inPopup) {
      ASSERT_EQ(handler->popups.size(), popupsBefore + 1);
      EXPECT_EQ(refusal.browserId, handler->popups.back()->id());
    } else {
      EXPECT_EQ(refusal.browserId, browser->id());
    }
  }
}

}  // namespace
}  // namespace duvo3
