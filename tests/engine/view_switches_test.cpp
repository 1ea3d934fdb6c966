// The engine switches of the application on real views: every view of the application's
// context, a popup its page opens included, reads a server that sends no CORS header and is
// muted; a view of the separate context keeps the engine's own rules.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine/web_context.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

// Gathers what the views show: each title change is filed under the view's id, and the popup a
// page opens is kept so the test can check its settings too.
class ReaderHandler : public QuietHandler {
 public:
  void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kTitleChange) titles[browser->id()] = event.Text();
  }
  void OnPopupCreated(const std::shared_ptr<Browser>&, const std::shared_ptr<Browser>& made,
                      const PopupRequest&) override {
    popup = made;
  }
  // Keyed by Browser::id(); a missing or empty entry means that view has no title yet, which is
  // what the wait below polls on.
  std::map<int, std::string> titles;
  std::shared_ptr<Browser> popup;
};

TEST(ViewSwitchesTest, EveryViewOfTheApplicationTakesThem) {
  // These are the engine's start settings, that is, the application's switches; a view of the
  // separate context should keep the engine's own rules instead.
  ViewSettings views;
  views.webSecurity = false;
  views.muted = true;
  views.grantMediaRequests = true;
  views.mediaStream = true;
  views.webgl = false;
  views.fileAccessFromFiles = true;
  views.spatialNavigation = true;
  const std::string folder = StartTestEngine("/tmp/duvo3-view-switches-test-XXXXXX", views);
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(StartSeparateContext(folder));

  // The page and the secret come from two origins; the secret has no CORS header.
  LocalHttpServer pages;
  LocalHttpServer secrets;
  secrets.Serve("/secret", 200, "text/plain", "SECRET-9d2");
  // The title becomes "read " plus the body when the fetch succeeds and "refused" when it rejects.
  // So the title shows whether a cross-origin read without CORS was allowed. Without '#popup' in
  // its address, the page also opens itself with '#popup', so the popup opens no further one.
  const std::string reader =
      "<script>fetch('" + secrets.Url("/secret") + "', {cache: 'no-store'})"
      ".then(function (r) { return r.text(); })"
      ".then(function (t) { document.title = 'read ' + t; },"
      "      function () { document.title = 'refused'; });"
      "if (location.hash !== '#popup') window.open(location.pathname + '#popup', '', 'width=200');"
      "</script>";
  pages.Serve("/reader.html", 200, "text/html", reader);

  auto handler = std::make_shared<ReaderHandler>();
  std::shared_ptr<Browser> own = ShowTestBrowser(handler, 300, 200);
  BrowserOptions other;
  other.context = ContextKind::kSeparate;
  std::shared_ptr<Browser> foreign = Browser::Create(other, handler);
  ASSERT_TRUE(own && foreign);
  own->LoadUrl(pages.Url("/reader.html"));
  // Already at '#popup', the foreign view opens no popup, so the one the handler catches is the
  // application view's.
  foreign->LoadUrl(pages.Url("/reader.html#popup"));
  ASSERT_TRUE(RunUntil([&] { return handler->popup != nullptr; }, 120));
  const std::shared_ptr<Browser> popup = handler->popup;

  const struct Expected {
    const char* what;
    std::shared_ptr<Browser> browser;
    std::string title;
    bool switched;  // the application's switches apply
  } expected[] = {
      {"the application's view", own, "read SECRET-9d2", true},
      {"its popup", popup, "read SECRET-9d2", true},
      {"a view of the separate context", foreign, "refused", false},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.what);
    // The fetch settles after the load, so each view's title is awaited before its settings are
    // compared.
    EXPECT_TRUE(RunUntil([&] { return !handler->titles[e.browser->id()].empty(); }, 120));
    EXPECT_EQ(handler->titles[e.browser->id()], e.title);
    WebKitWebView* view = e.browser->view();
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Each setting matches `switched` except WebGL, which the switches turn off, hence its
    // negation.
    EXPECT_EQ(webkit_web_view_get_is_muted(view), e.switched);
    EXPECT_EQ(webkit_settings_get_disable_web_security(settings), e.switched);
    EXPECT_EQ(webkit_settings_get_enable_webgl(settings), !e.switched);
    EXPECT_EQ(webkit_settings_get_allow_universal_access_from_file_urls(settings), e.switched);
    EXPECT_EQ(webkit_settings_get_enable_spatial_navigation(settings), e.switched);
    // Only the application's views are expected to have a permission-request handler connected.
    EXPECT_EQ(g_signal_has_handler_pending(view, g_signal_lookup("permission-request",
                                                                 WEBKIT_TYPE_WEB_VIEW),
                                           0, FALSE),
              e.switched);
  }
}

}  // namespace
}  // namespace duvo3
