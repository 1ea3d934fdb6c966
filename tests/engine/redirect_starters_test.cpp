// Who started a load whose server's redirect to another scheme the engine refused, as the
// browser tells its handler: the host for its own loads, the page a load made on a page's
// behalf names, and for the loads of pages the document that asked (a frame's own, the one
// that called window.open for a popup's first load); where the request names no referrer, the
// view's own document with the other documents that could have asked; a referrer also stands
// for the documents of its address whose origin is another (a page its response sandboxes).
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
  const std::string noReferrer = "<meta name='referrer' content='no-referrer'>";
  server.Serve("/quiet-location.html", 200, "text/html",
               noReferrer + "<script>location.href = '/redirect'</script>");
  // A frame of another origin inside the page.
  LocalHttpServer other;
  other.Serve("/redirect", 302, "text/plain", "", {{"Location", kTarget}});
  other.Serve("/opener.html", 200, "text/html", "<script>window.open('/redirect')</script>");
  other.Serve("/quiet-opener.html", 200, "text/html",
              noReferrer + "<script>window.open('/redirect')</script>");
  server.Serve("/frame-opener.html", 200, "text/html",
               "<iframe src='" + other.Url("/opener.html") + "'></iframe>");
  server.Serve("/quiet-frame-opener.html", 200, "text/html",
               "<iframe src='" + other.Url("/quiet-opener.html") + "'></iframe>");
  other.Serve("/still.html", 200, "text/html", "still");
  // Sets its location once its frame of another origin is there.
  server.Serve("/quiet-framed.html", 200, "text/html",
               noReferrer + "<iframe onload=\"location.href = '/redirect'\" src='" +
                   other.Url("/still.html") + "'></iframe>");
  const std::string elsewhere = "http://elsewhere.invalid/page.html";
  // Its response sandboxes the page: its origin is opaque, whatever its address.
  server.Serve("/sandboxed.html", 200, "text/html", "<script>location.href = '/redirect'</script>",
               {{"Content-Security-Policy", "sandbox allow-scripts"}});

  struct Case {
    const char* label;
    std::string load;
    LoadStarter loadFor;
    bool inPopup;
    LoadStarter expected;
  };
  // A popup that a frame without referrers asked for: the opener's page, beside that frame.
  LoadStarter quietFrame = LoadStarter::Document(server.Url("/quiet-frame-opener.html"));
  quietFrame.mayAlsoBe = {other.Url("/quiet-opener.html")};
  LoadStarter framedQuietly = LoadStarter::Document(server.Url("/quiet-framed.html"));
  framedQuietly.mayAlsoBe = {other.Url("/still.html")};
  LoadStarter sandboxed = LoadStarter::Document(server.Url("/sandboxed.html"));
  sandboxed.mayAlsoBe = {"null"};
  const std::vector<Case> cases = {
      {"the host's own load", server.Url("/redirect"), LoadStarter(), false, LoadStarter()},
      {"a load the host makes for a page", server.Url("/redirect"), LoadStarter::Document(elsewhere),
       false, LoadStarter::Document(elsewhere)},
      {"a page that sets its location", server.Url("/location.html"), LoadStarter(), false,
       LoadStarter::Document(server.Url("/location.html"))},
      {"a frame that sends the page on", server.Url("/framed.html"), LoadStarter(), false,
       LoadStarter::Document(server.Url("/top.html"))},
      {"a popup's first load", server.Url("/opener.html"), LoadStarter(), true,
       LoadStarter::Document(server.Url("/opener.html"))},
      {"a page without referrers that sets its location", server.Url("/quiet-location.html"),
       LoadStarter(), false, LoadStarter::Document(server.Url("/quiet-location.html"))},
      {"a popup of a frame of another origin", server.Url("/frame-opener.html"), LoadStarter(),
       true, LoadStarter::Document(other.Url("/opener.html"))},
      {"a popup of a frame without referrers", server.Url("/quiet-frame-opener.html"),
       LoadStarter(), true, quietFrame},
      {"a page without referrers beside a frame of another origin",
       server.Url("/quiet-framed.html"), LoadStarter(), false, framedQuietly},
      {"a page its response sandboxes", server.Url("/sandboxed.html"), LoadStarter(), false,
       sandboxed},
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
    EXPECT_EQ(refusal.starter.mayAlsoBe, row.expected.mayAlsoBe);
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
