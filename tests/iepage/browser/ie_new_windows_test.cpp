// New windows of IE pages in the browser process, on real views of the test display: a popup
// dialog while the opener has no listener of "OnEvaluateNewWindow", the hidden temporary IE page
// while it has one, the listener's acceptance, and no view at all once the opener's window has
// gone.
#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_new_windows.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_events.h"
#include "iepage/browser/ie_page_executor.h"
#include "iepage/browser/ie_popup_dialog.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/window_views_fixture.h"

namespace duvo3 {
namespace {

// Far above the ids of the views that the tests make.
constexpr int kSender = 9044;
constexpr std::uint64_t kFrame = 7;
// Nothing answers there (a port the engine does not refuse): the navigation is asked for and
// then fails, which is all it takes.
constexpr const char* kTarget = "http://127.0.0.1:59317/new.html";
constexpr const char* kSecondTarget = "http://127.0.0.1:59317/second.html";

std::string TitleOf(const Browser& browser) {
  const char* title = webkit_web_view_get_title(browser.view());
  return title != nullptr ? title : "";
}

// The shown and hidden popup dialogs, each with its browser.
std::vector<std::pair<GtkWindow*, std::shared_ptr<Browser>>> Dialogs() {
  std::vector<std::pair<GtkWindow*, std::shared_ptr<Browser>>> dialogs;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
    std::shared_ptr<Browser> browser = Browser::FromView(WEBKIT_WEB_VIEW(child));
    if (browser && IePopupDialogOf(*browser) == GTK_WINDOW(item->data)) {
      dialogs.emplace_back(GTK_WINDOW(item->data), browser);
    }
  }
  g_list_free(windows);
  return dialogs;
}

class IeNewWindowsTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() { StartEngine("/tmp/duvo3-ie-windows-test-XXXXXX"); }

  void SetUp() override {
    WindowViewsTest::SetUp();
    ProcessSettings().app_name = "ie-windows-test-app";
    ProcessSettings().app_id = "ie-app";
    OpenSharedState(kSender);
    InstallIePageOperations();
    posts_.Catch();
    // The listeners' page: a live view, as events go only to listeners whose view lives.
    listenerView_ = Browser::Create(BrowserOptions{}, *client_);
    ASSERT_TRUE(listenerView_);
  }
  void TearDown() override {
    for (const auto& [dialog, browser] : Dialogs()) gtk_widget_destroy(GTK_WIDGET(dialog));
    listenerView_->Destroy();
    WindowViewsTest::TearDown();
  }

  // The listeners' page registers `event` of the IE page from its frame `frame`.
  void Listen(const BrowserPageHost& page, const char* event, std::uint64_t frame = kFrame) {
    Listeners().Set(page.address(), event, listenerView_->id(), frame);
  }

  // An IE page at 10, 20 (120 x 80) of the window whose document has loaded.
  static std::shared_ptr<BrowserPageHost> Opener(BrowserWinHost& win, const std::string& name = "opener") {
    EXPECT_TRUE(CreateIePageObject(win, name, JsonToText(PageOptionsAt(10, 20, 120, 80, ""))));
    std::shared_ptr<BrowserPageHost> page = FindIePage(win.name(), name);
    if (!page) return nullptr;
    page->browser()->LoadContent("<title>opener</title>", "", "http://127.0.0.1:9/opener.html");
    EXPECT_TRUE(RunLong([&] { return TitleOf(*page->browser()) == "opener"; }));
    return page;
  }

  // The document of `browser` opens `url`; what window.open gave: "window" or "null".
  static std::string Open(Browser& browser, const std::string& url) {
    static int count = 0;
    const std::string mark = std::to_string(++count) + ":";
    browser.EvaluateScript("document.title = '" + mark + "' + (window.open('" + url +
                           "') ? 'window' : 'null')");
    RunLong([&] { return TitleOf(browser).rfind(mark, 0) == 0; });
    const std::string title = TitleOf(browser);
    return title.rfind(mark, 0) == 0 ? title.substr(mark.size()) : "no answer";
  }

  // Runs the loop until `done` holds or two minutes pass: a new view may start a web process.
  static bool RunLong(const std::function<bool()>& done) { return RunUntil(done) || RunUntil(done); }

  // The "Callback_" events posted since the last call: name, target and items after the
  // address.
  struct Event {
    std::string name;
    int browserId;
    std::uint64_t frameId;
    Json::Value address;
    Json::Value items;
  };
  std::vector<Event> TakeEvents() {
    std::vector<Event> events;
    for (const PeerDelivery& delivery : posts_.posted) {
      Event event{delivery.message.name, delivery.browserId, delivery.frameId,
                  Json::Value(Json::arrayValue), Json::Value(Json::arrayValue)};
      for (Json::ArrayIndex i = 0; i < delivery.message.arguments.size(); ++i) {
        (i < 4 ? event.address : event.items).append(delivery.message.arguments[i]);
      }
      events.push_back(event);
    }
    posts_.posted.clear();
    return events;
  }

  static Json::Value AddressOf(const char* page, const char* win) {
    return ParseJsonText(std::string("[\"iepage\",false,\"") + page + "\",\"" + win + "\"]");
  }

  // The window's IE pages whose names are temporary ones.
  static std::vector<std::shared_ptr<BrowserPageHost>> TempPages(BrowserWinHost& win) {
    std::vector<std::shared_ptr<BrowserPageHost>> pages;
    for (const auto& [name, page] : win.iePages()) {
      if (name.rfind(kTempIePagePrefix, 0) == 0) pages.push_back(page);
    }
    return pages;
  }

  // The listener's answer to the IE page's `event`, with the event's items.
  static void Answer(const char* event, const std::string& page, std::vector<Json::Value> items) {
    ObjectMessage message = ObjectMessage::ForIePage(ContinueMessageName(event), false, page, "w1");
    for (const Json::Value& item : items) message.Add(item);
    IePageExecutor().Execute(MessageSource{kSender, nullptr}, message);
  }
  static void Continue(const std::string& page, const std::string& url) {
    Answer(kIePageEventEvaluateNewWindow, page, {url, "", ""});
  }

  PostedEvents posts_;
  std::shared_ptr<Browser> listenerView_;
};

// Without a listener the opener's window.open gets a window shown in a dialog of its own: a
// top-level window without a parent or title, asked to be maximised, not an IE page of the
// window and never recorded. The dialog's own new window is a further dialog; its document's
// window.close() only hides it; its close box ends it with its view.
TEST_F(IeNewWindowsTest, WithoutAListenerANewWindowIsAPopupDialog) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> opener = Opener(win);
  ASSERT_TRUE(opener);
  // A blank document, which is there at once: a page the dialog loaded over the network could
  // still be failing into an error page when the dialog's own script runs.
  EXPECT_EQ(Open(*opener->browser(), "about:blank"), "window");
  std::vector<std::pair<GtkWindow*, std::shared_ptr<Browser>>> dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  GtkWindow* dialog = dialogs[0].first;
  std::shared_ptr<Browser> first = dialogs[0].second;
  EXPECT_EQ(gtk_window_get_transient_for(dialog), nullptr);
  EXPECT_STREQ(gtk_window_get_title(dialog), "");
  EXPECT_NE(GTK_WIDGET(dialog), win.window());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(dialog)));
  EXPECT_EQ(win.iePages().size(), 1u);
  EXPECT_EQ(RegistryGet(kRegistryKindWin, "w1")["iePageMap"].size(), 1u);
  EXPECT_EQ(TempIePageName(), "");
  EXPECT_TRUE(TakeEvents().empty());

  EXPECT_EQ(Open(*first, kSecondTarget), "window");
  ASSERT_EQ(Dialogs().size(), 2u);

  first->EvaluateScript("window.close()");
  EXPECT_TRUE(RunLong([&] { return !gtk_widget_get_visible(GTK_WIDGET(dialog)); }));
  EXPECT_FALSE(first->closed());
  EXPECT_EQ(Dialogs().size(), 2u);

  gtk_window_close(dialog);
  EXPECT_TRUE(RunUntil([&] { return first->closed(); }));
  EXPECT_EQ(Dialogs().size(), 1u);
  EXPECT_TRUE(TakeEvents().empty());
}

// With a listener the new window is a hidden temporary IE page over the opener, named and
// recorded as such; its first navigation is reported to the opener's listener. A second new
// window before the first is decided drops the first with its view and record.
TEST_F(IeNewWindowsTest, WithAListenerANewWindowIsAHiddenTemporaryPageReportedOnce) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> opener = Opener(win);
  ASSERT_TRUE(opener);
  opener->options().silent = false;
  Listen(*opener, kIePageEventEvaluateNewWindow);

  EXPECT_EQ(Open(*opener->browser(), kTarget), "window");
  EXPECT_TRUE(Dialogs().empty());
  std::vector<std::shared_ptr<BrowserPageHost>> temp = TempPages(win);
  ASSERT_EQ(temp.size(), 1u);
  const std::string name = temp[0]->name();
  EXPECT_TRUE(std::regex_match(name, std::regex("^ie_pw_[0-9A-F]{32}$"))) << name;
  EXPECT_EQ(TempIePageName(), name);
  EXPECT_FALSE(gtk_widget_get_visible(temp[0]->browser()->widget()));
  EXPECT_EQ(OverlayChildBand(temp[0]->browser()->widget()), OverlayChildBand(opener->browser()->widget()));

  const Json::Value record = RegistryGet(kRegistryKindIePage, name, "w1");
  std::vector<std::string> keys = record.getMemberNames();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"browserId", "height", "left", "name", "silent", "top",
                                            "type", "url", "width", "winName"}));
  EXPECT_EQ(record, ParseJsonText("{\"width\":120,\"top\":20,\"left\":10,\"height\":80,\"url\":\"\","
                                  "\"type\":3,\"name\":\"" + name + "\",\"winName\":\"w1\","
                                  "\"browserId\":" + std::to_string(temp[0]->browser()->id()) +
                                  ",\"silent\":false}"));
  const std::optional<BrowserIdentity> identity = ReadBrowserIdentity(temp[0]->browser()->id());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->name, name);

  ASSERT_TRUE(RunLong([&] { return !posts_.posted.empty(); }));
  std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Callback_OnEvaluateNewWindow");
  EXPECT_EQ(events[0].browserId, listenerView_->id());
  EXPECT_EQ(events[0].frameId, kFrame);
  EXPECT_EQ(events[0].address, AddressOf("opener", "w1"));
  EXPECT_EQ(events[0].items, ParseJsonText(std::string("[\"") + kTarget + "\",\"\",\"\"]"));

  // The second new window supersedes the first, which goes with its view and record.
  std::shared_ptr<Browser> superseded = temp[0]->browser();
  EXPECT_EQ(Open(*opener->browser(), kSecondTarget), "window");
  temp = TempPages(win);
  ASSERT_EQ(temp.size(), 1u);
  EXPECT_NE(temp[0]->name(), name);
  EXPECT_EQ(TempIePageName(), temp[0]->name());
  EXPECT_TRUE(superseded->closed());
  EXPECT_TRUE(RegistryGet(kRegistryKindIePage, name, "w1").isNull());
  ASSERT_TRUE(RunLong([&] { return !posts_.posted.empty(); }));
  events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].items[0], kSecondTarget);

  // A refusal of the first page that arrives only now (its render process asks for its
  // removal) leaves the second page named; the second's own removal decides it.
  const std::string second = temp[0]->name();
  EXPECT_TRUE(RemoveIePageObject(win, name));
  EXPECT_EQ(TempIePageName(), second);
  EXPECT_TRUE(RemoveIePageObject(win, second));
  EXPECT_EQ(TempIePageName(), "");
  EXPECT_TRUE(TempPages(win).empty());
}

// The listener's acceptance shows the pending page at the opener's rectangle, reports the GUID
// to the opener's listener of "OnNewWindow2" and ends the page's evaluation: its later
// navigations are not reported. Without the opener's listener the answer does nothing.
TEST_F(IeNewWindowsTest, AcceptanceShowsThePageOnceTheOpenerStillListens) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> opener = Opener(win);
  ASSERT_TRUE(opener);
  Listen(*opener, kIePageEventEvaluateNewWindow);
  Listen(*opener, kIePageEventNewWindow2, kFrame + 1);
  EXPECT_EQ(Open(*opener->browser(), kTarget), "window");
  std::vector<std::shared_ptr<BrowserPageHost>> temp = TempPages(win);
  ASSERT_EQ(temp.size(), 1u);
  std::shared_ptr<BrowserPageHost> page = temp[0];
  ASSERT_TRUE(RunLong([&] { return !posts_.posted.empty(); }));
  TakeEvents();

  Listeners().Remove(opener->address(), kIePageEventEvaluateNewWindow);
  Continue("opener", kTarget);
  EXPECT_FALSE(gtk_widget_get_visible(page->browser()->widget()));
  EXPECT_EQ(TempIePageName(), page->name());
  EXPECT_TRUE(TakeEvents().empty());

  Listen(*opener, kIePageEventEvaluateNewWindow);
  Continue("opener", kTarget);
  EXPECT_TRUE(gtk_widget_get_visible(page->browser()->widget()));
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*page) == DrawnBand(*opener); }));
  EXPECT_EQ(TempIePageName(), "");
  std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "Callback_OnNewWindow2");
  EXPECT_EQ(events[0].frameId, kFrame + 1);
  EXPECT_EQ(events[0].address, AddressOf("opener", "w1"));
  EXPECT_EQ(events[0].items,
            ParseJsonText(std::string("[\"") + kTarget + "\",\"" + page->name().substr(6) + "\"]"));

  // Decided: it is an ordinary IE page of the window, anchored on all four sides.
  page->browser()->LoadUrl(kSecondTarget);
  EXPECT_TRUE(RunLong([&] { return page->browser()->Url() == kSecondTarget; }));
  EXPECT_TRUE(TakeEvents().empty());
  ResizeNativeWindow(win.window(), Size{500, 350});
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*page) == Band{10, 20, 220, 130}; }))
      << DrawnBand(*page).width;
  Continue("opener", kTarget);
  EXPECT_TRUE(TakeEvents().empty());

  // A replayed navigation of a page of the window drops the page that waits for a decision;
  // the accepted one waits for none and stays.
  Listen(*opener, kIePageEventBeforeNavigate2);
  Answer(kIePageEventBeforeNavigate2, "opener", {kSecondTarget, true});
  EXPECT_EQ(FindIePage("w1", page->name()), page);
  EXPECT_FALSE(page->browser()->closed());
  EXPECT_FALSE(RegistryGet(kRegistryKindIePage, page->name(), "w1").isNull());
}

// An IE view that is no IE page of a live window (its window went) gets no new window at all.
TEST_F(IeNewWindowsTest, AViewWhoseWindowWentGetsNoNewWindow) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> opener = Opener(win);
  ASSERT_TRUE(opener);
  Listen(*opener, kIePageEventEvaluateNewWindow);
  win.iePages().clear();
  EXPECT_EQ(Open(*opener->browser(), kTarget), "null");
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(TempIePageName(), "");
  opener->browser()->Destroy();
}

}  // namespace
}  // namespace duvo3
