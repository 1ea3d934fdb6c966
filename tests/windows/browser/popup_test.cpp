// Popups in the browser process, on real native windows and views of the test display: a
// window or page made with an empty url takes the stashed popup, a popup recorded by a page
// becomes a page of the opener's window over the opener, and view pages find their place with
// or without a native window around them.
#include <gtk/gtk.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/shared_state.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"
#include "lib/script/gobject_ref.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_host.h"
#include "windows/browser/popups.h"
#include "windows/browser/view_window.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"
#include "windows/browser/window_views_fixture.h"

namespace duvo3 {
namespace {

constexpr int kSender = 9043;

PopupRequest Popup(const std::string& url) {
  PopupRequest request;
  request.url = url;
  return request;
}

bool IsPopupPageName(const std::string& name) {
  const std::string prefix = kPopupPageNamePrefix;
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

class PopupTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() {
    StartEngine("/tmp/duvo3-popup-test-XXXXXX");
    InstallPageOperations();
    InstallPopupPages();
  }

  void SetUp() override {
    WindowViewsTest::SetUp();
    ProcessSettings().app_name = "popup-test-app";
    ClearPopupStash();
    OpenSharedState(kSender);
  }
  void TearDown() override {
    ClearPopupStash();
    WindowViewsTest::TearDown();
  }

  // A browser as the engine makes one for a popup: nobody has listed it.
  static std::shared_ptr<Browser> PopupBrowser() {
    return Browser::Create(BrowserOptions{}, BrowserProcess().client);
  }

  // The window's page whose browser this is.
  static std::shared_ptr<BrowserPageHost> PageOf(BrowserWinHost& win, const Browser& browser) {
    for (const auto& [name, page] : win.pages()) {
      if (page->browser() && page->browser()->id() == browser.id()) return page;
    }
    return nullptr;
  }
};

// One stashed popup goes to the first window or page made with an empty url and to nobody
// after it; a url of its own leaves the stash to a later creation; an empty stash gives
// about:blank.
TEST_F(PopupTest, AnEmptyUrlAdoptsTheStashedPopupOnce) {
  BrowserWinHost& host = MakeWin("host", kFramed);
  struct Step {
    const char* what;
    bool window;        // else a page of `host`
    const char* stash;  // stashed before the creation; null stashes nothing
    const char* url;    // the creation's own url
    const char* loaded;
    bool stashLeft;
  };
  const Step steps[] = {
      {"window adopts", true, "about:blank#one", "", "about:blank#one", false},
      {"second window gets nothing", true, nullptr, "", "about:blank", false},
      {"page adopts", false, "about:blank#two", "", "about:blank#two", false},
      {"second page gets nothing", false, nullptr, "", "about:blank", false},
      {"own url leaves the stash", true, "about:blank#three", "about:blank#own", "about:blank#own",
       true},
      {"next empty url takes it", false, nullptr, "", "about:blank#three", false},
  };
  int made = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.stash != nullptr) StashPopup(Popup(step.stash));
    const std::string name = "n" + std::to_string(++made);
    std::shared_ptr<Browser> browser;
    if (step.window) {
      Json::Value options(Json::objectValue);
      options["url"] = step.url;
      options["visible"] = false;
      ASSERT_TRUE(CreateWinObject(name, JsonToText(options)));
      browser = FindWin(name)->browser();
    } else {
      std::shared_ptr<BrowserPageHost> page = MakePage(host, name, PageOptionsAt(0, 0, 50, 50, step.url));
      ASSERT_TRUE(page);
      EXPECT_EQ(page->options().url, step.loaded);
      browser = page->browser();
    }
    EXPECT_TRUE(RunUntil([&] { return browser->Url() == step.loaded; })) << browser->Url();
    EXPECT_EQ(StashedPopup().has_value(), step.stashLeft);
  }
}

// Two running instances of one application share the store and count their browsers alike:
// each keeps its own browser identities and its own page popup record.
TEST_F(PopupTest, EachInstanceKeepsItsOwnIdentitiesAndPopupRecord) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  ASSERT_TRUE(MakePage(win, "opener", PageOptionsAt(10, 20, 120, 80)));
  const std::string own = HostInstanceId();
  const std::string other = own + "-other";
  auto identity = [](const char* name) {
    BrowserIdentity value;
    value.browserId = 41;
    value.type = kBrowserTypeWin;
    value.name = name;
    return value;
  };

  RecordBrowserIdentity(identity("mine"));
  RecordPagePopup("w1", "opener", "about:blank");
  HostInstanceId() = other;
  RecordBrowserIdentity(identity("theirs"));
  RecordPagePopup("w1", "gone", "about:blank");
  HostInstanceId() = own;

  const std::optional<BrowserIdentity> read = ReadBrowserIdentity(41);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->name, "mine");
  std::shared_ptr<Browser> browser = PopupBrowser();
  ASSERT_TRUE(browser);
  EXPECT_TRUE(AdoptPopupAsPage(browser)) << "the other instance's record was taken";
  EXPECT_EQ(FindBrowserEntry(browser->id()).pname, "w1");

  HostInstanceId() = other;
  EXPECT_EQ(ReadBrowserIdentity(41)->name, "theirs");
  EXPECT_EQ(ReplyStoreTake(PopupPageKey()).asString(), "w1|~~|gone|~~|about:blank");
  ForgetBrowserIdentity(41);
  HostInstanceId() = own;
  ForgetBrowserIdentity(41);
}

// A recorded popup becomes a page of the opener's window: listed, known to its web process,
// recorded as a copy of the opener's record with its own name, url and browser, drawn over
// the opener and on top. The record is taken by that one popup.
TEST_F(PopupTest, ARecordedPopupBecomesAPageOverItsOpener) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value openerOptions = PageOptionsAt(10, 20, 120, 80);
  openerOptions["akRight"] = false;
  std::shared_ptr<BrowserPageHost> opener = MakePage(win, "opener", openerOptions);
  ASSERT_TRUE(opener);
  // Another page above the opener: the popup must still come out on top.
  ASSERT_TRUE(MakePage(win, "above", PageOptionsAt(0, 0, 30, 30)));

  RecordPagePopup("w1", "opener", "https://example.test/~name/a|b");
  std::shared_ptr<Browser> browser = PopupBrowser();
  ASSERT_TRUE(browser);
  ASSERT_TRUE(AdoptPopupAsPage(browser));
  EXPECT_TRUE(ReplyStoreTake(PopupPageKey()).isNull()) << "the record stays in the store";

  std::shared_ptr<BrowserPageHost> popup = PageOf(win, *browser);
  ASSERT_TRUE(popup);
  EXPECT_TRUE(IsPopupPageName(popup->name())) << popup->name();
  const BrowserEntry entry = FindBrowserEntry(browser->id());
  EXPECT_EQ(entry.type, kBrowserTypePage);
  EXPECT_EQ(entry.name, popup->name());
  EXPECT_EQ(entry.pname, "w1");
  const std::optional<BrowserIdentity> identity = ReadBrowserIdentity(browser->id());
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->name, popup->name());
  EXPECT_EQ(identity->pname, "w1");

  const Json::Value record = RegistryGet(kRegistryKindPage, popup->name(), "w1");
  EXPECT_EQ(record["name"], popup->name());
  EXPECT_EQ(record["winName"], "w1");
  EXPECT_EQ(record["url"], "https://example.test/~name/a|b");
  EXPECT_EQ(record["browserId"], browser->id());
  EXPECT_EQ(record["left"], 10);
  EXPECT_EQ(record["akRight"], false);
  EXPECT_EQ(popup->options().akRight, false);
  EXPECT_EQ(RegistryGet(kRegistryKindPage, "opener", "w1")["browserId"],
            opener->browser()->id());

  GtkWidget* view = browser->widget();
  EXPECT_EQ(gtk_widget_get_toplevel(view), win.window());
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(view) == DrawnBand(opener->browser()->widget()); }));
  EXPECT_EQ(TopmostOverlayChild(win), view);

  // A second popup without a new record stays an unregistered popup.
  std::shared_ptr<Browser> second = PopupBrowser();
  EXPECT_FALSE(AdoptPopupAsPage(second));
  EXPECT_EQ(FindBrowserEntry(second->id()).browserId, -1);
  second->Destroy();

  // The popup page ends like any page: its browser's end drops it and its record.
  const std::string name = popup->name();
  popup.reset();
  browser->Destroy();
  DrainEvents();
  EXPECT_EQ(FindPage("w1", name), nullptr);
  EXPECT_TRUE(RegistryGet(kRegistryKindPage, name, "w1").isNull());
}

// The engine's popups reach the adoption before their page has them: a recorded one becomes
// a page of the opener's window, drawn there and left there once the engine has it ready; one
// made without a record is shown in a window of its own.
TEST_F(PopupTest, APagesWindowOpenBecomesAPageOnlyWithARecord) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> opener = MakePage(win, "opener", PageOptionsAt(10, 20, 120, 80));
  ASSERT_TRUE(opener);
  ASSERT_TRUE(RunUntil([&] { return opener->browser()->Url() == "about:blank"; }));

  RecordPagePopup("w1", "opener", "about:blank#recorded");
  opener->browser()->EvaluateScript("window.open('about:blank#recorded')");
  ASSERT_TRUE(RunUntil([&] { return win.pages().size() == 2; }));
  std::shared_ptr<BrowserPageHost> popup;
  for (const auto& [name, page] : win.pages()) {
    if (page != opener) popup = page;
  }
  ASSERT_TRUE(popup && popup->browser());
  EXPECT_TRUE(popup->browser()->isPopup());
  EXPECT_TRUE(IsPopupPageName(popup->name())) << popup->name();
  EXPECT_TRUE(RunUntil([&] { return popup->browser()->Url() == "about:blank#recorded"; }));
  EXPECT_EQ(gtk_widget_get_toplevel(popup->browser()->widget()), win.window());
  EXPECT_TRUE(RunUntil([&] { return DrawnBand(*popup) == DrawnBand(*opener); }));

  std::shared_ptr<Browser> loose;
  auto keep = [&](const std::shared_ptr<Browser>& browser) {
    if (browser->isPopup() && browser != popup->browser()) loose = browser;
  };
  BrowserClient::SetLoadEndObserver([&](const std::shared_ptr<Browser>& b, bool) { keep(b); });
  opener->browser()->EvaluateScript("window.open('about:blank#loose')");
  const bool loaded = RunUntil([&] { return loose && gtk_widget_get_mapped(loose->widget()); });
  BrowserClient::SetLoadEndObserver(nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(win.pages().size(), 2u);
  EXPECT_EQ(FindBrowserEntry(loose->id()).browserId, -1);
  EXPECT_NE(gtk_widget_get_toplevel(loose->widget()), win.window());
  loose->Destroy();
}

// The popup takes the opener's flags: hidden and insensitive when the opener's record says so.
TEST_F(PopupTest, APopupOfAHiddenDisabledOpenerIsHiddenAndDisabled) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value options = PageOptionsAt(5, 5, 60, 60);
  options["visible"] = false;
  options["enabled"] = false;
  ASSERT_TRUE(MakePage(win, "opener", options));
  RecordPagePopup("w1", "opener", "about:blank#popup");
  std::shared_ptr<Browser> browser = PopupBrowser();
  ASSERT_TRUE(AdoptPopupAsPage(browser));
  DrainEvents();
  EXPECT_FALSE(gtk_widget_get_visible(browser->widget()));
  EXPECT_FALSE(gtk_widget_get_sensitive(browser->widget()));
}

// Whatever the record holds, it is read as the opener's window, page and URL, or refused: the
// names and the URL may hold "|", "~" and the separator itself; anything that names no page
// here leaves the popup unregistered, and the record is gone either way.
TEST_F(PopupTest, PopupRecordsAreReadSafely) {
  MakeWin("w1", kFramed);
  BrowserWinHost& odd = MakeWin("w|~~|x", kFramed);
  ASSERT_TRUE(MakePage(*FindWin("w1"), "p1", PageOptionsAt(0, 0, 40, 40)));
  ASSERT_TRUE(MakePage(odd, "p~|~~|q", PageOptionsAt(0, 0, 40, 40)));

  struct Case {
    const char* what;
    Json::Value data;  // null stores nothing
    const char* winName;
    const char* url;  // null: refused
  };
  const Case cases[] = {
      {"plain", "w1|~~|p1|~~|about:blank#a", "w1", "about:blank#a"},
      {"tilde path", "w1|~~|p1|~~|http://h.test/~name/x", "w1", "http://h.test/~name/x"},
      {"separator in the URL", "w1|~~|p1|~~|http://h.test/?q=|~~|~", "w1",
       "http://h.test/?q=|~~|~"},
      {"separator in both names", "w|~~|x|~~|p~|~~|q|~~|about:blank#b", "w|~~|x",
       "about:blank#b"},
      {"empty URL", "w1|~~|p1|~~|", "w1", ""},
      {"missing", Json::Value(), nullptr, nullptr},
      {"not a text", Json::Value(7), nullptr, nullptr},
      {"two pieces", "w1|~~|p1", nullptr, nullptr},
      {"pieces joined by the characters alone", "w1|p1|about:blank", nullptr, nullptr},
      {"page of another window", "w|~~|x|~~|p1|~~|about:blank", nullptr, nullptr},
      {"opener gone", "w1|~~|gone|~~|about:blank", nullptr, nullptr},
      {"window gone", "w2|~~|p1|~~|about:blank", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.data.isNull()) {
      Json::Value value(Json::objectValue);
      value["data"] = c.data;
      ReplyStorePut(PopupPageKey(), value);
    }
    std::shared_ptr<Browser> browser = PopupBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(AdoptPopupAsPage(browser), c.url != nullptr);
    EXPECT_TRUE(ReplyStoreTake(PopupPageKey()).isNull());
    const BrowserEntry entry = FindBrowserEntry(browser->id());
    if (c.url == nullptr) {
      EXPECT_EQ(entry.browserId, -1);
      browser->Destroy();
      continue;
    }
    EXPECT_EQ(entry.pname, c.winName);
    EXPECT_EQ(RegistryGet(kRegistryKindPage, entry.name, c.winName)["url"], c.url);
  }
}

// Popup page names are unique even within one millisecond, and skip a name a page of the
// window already holds or has recorded.
TEST_F(PopupTest, PopupPageNamesAreUnique) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  ASSERT_TRUE(MakePage(win, "opener", PageOptionsAt(0, 0, 40, 40)));
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    RecordPagePopup("w1", "opener", "about:blank");
    std::shared_ptr<Browser> browser = PopupBrowser();
    ASSERT_TRUE(AdoptPopupAsPage(browser));
    names.insert(FindBrowserEntry(browser->id()).name);
  }
  EXPECT_EQ(names.size(), 3u);
  for (const std::string& name : names) EXPECT_TRUE(IsPopupPageName(name)) << name;

  // The next names are held already: by pages of the window and by a record alone.
  const std::uint64_t now = NowMillis();
  std::set<std::string> held;
  for (std::uint64_t ms = now; ms < now + 200; ++ms) {
    const std::string name = kPopupPageNamePrefix + std::to_string(ms);
    held.insert(name);
    win.pages()[name] = std::make_shared<BrowserPageHost>(name, "w1", PageOptions{}, nullptr);
  }
  const std::string recorded = kPopupPageNamePrefix + std::to_string(now + 200);
  held.insert(recorded);
  Json::Value record(Json::objectValue);
  record["name"] = recorded;
  RegistryPut(kRegistryKindPage, record, "w1");
  const std::string name = NewPopupPageName(win);
  EXPECT_TRUE(IsPopupPageName(name)) << name;
  EXPECT_EQ(held.count(name), 0u) << name;
  EXPECT_EQ(names.count(name), 0u) << name;
}

// A view page of a window with a native window is an ordinary page at its rectangle; without
// one it gets a resizable window of its own, 800 x 600 and centred, that shows and hides with
// the page and goes with it.
TEST_F(PopupTest, ViewPagesLieInTheirWindowOrInAWindowOfTheirOwn) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value view = PageOptionsAt(10, 20, 120, 80);
  view["isView"] = true;
  std::shared_ptr<BrowserPageHost> inside = MakePage(win, "inside", view);
  ASSERT_TRUE(inside);
  EXPECT_EQ(gtk_widget_get_toplevel(inside->browser()->widget()), win.window());
  EXPECT_TRUE(RunUntil([&] {
    return DrawnBand(inside->browser()->widget()) == Band{10, 20, 120, 80};
  }));

  BrowserWinHost& bare = MakeWin("bare", kFramed, false);
  view["visible"] = false;
  std::shared_ptr<BrowserPageHost> alone = MakePage(bare, "alone", view);
  ASSERT_TRUE(alone);
  GtkWidget* own = gtk_widget_get_toplevel(alone->browser()->widget());
  ASSERT_TRUE(GTK_IS_WINDOW(own));
  EXPECT_TRUE(gtk_window_get_resizable(GTK_WINDOW(own)));
  EXPECT_FALSE(gtk_widget_get_visible(own)) << "a hidden page shows an empty window";

  Json::Value visible(Json::objectValue);
  visible["visible"] = true;
  ModifyPageProperty(*alone, "visible", visible);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(own); }));
  EXPECT_TRUE(RunUntil([&] {
    return gtk_widget_get_allocated_width(own) == kViewWindowWidth &&
           gtk_widget_get_allocated_height(own) == kViewWindowHeight;
  }));
  GdkRectangle monitor{};
  gdk_monitor_get_geometry(
      gdk_display_get_monitor_at_window(gdk_display_get_default(), gtk_widget_get_window(own)),
      &monitor);
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(own), &x, &y);
  if (monitor.width >= kViewWindowWidth && monitor.height >= kViewWindowHeight) {
    EXPECT_NEAR(x + kViewWindowWidth / 2, monitor.x + monitor.width / 2, 2);
    EXPECT_NEAR(y + kViewWindowHeight / 2, monitor.y + monitor.height / 2, 2);
  }

  // Removing the page takes its window along.
  const GRef<GtkWidget> held = GRef<GtkWidget>::Retain(own);
  ASSERT_TRUE(RemovePageObject(bare, "alone"));
  DrainEvents();
  EXPECT_FALSE(gtk_widget_get_visible(own));
  EXPECT_EQ(gtk_bin_get_child(GTK_BIN(own)), nullptr);
}

// Closing a view page's own window ends the page and its record.
TEST_F(PopupTest, ClosingAViewPagesOwnWindowEndsThePage) {
  BrowserWinHost& bare = MakeWin("bare", kFramed, false);
  Json::Value view = PageOptionsAt(0, 0, 50, 50);
  view["isView"] = true;
  std::shared_ptr<BrowserPageHost> page = MakePage(bare, "alone", view);
  ASSERT_TRUE(page);
  const int id = page->browser()->id();
  GtkWidget* own = gtk_widget_get_toplevel(page->browser()->widget());
  page.reset();
  gtk_widget_destroy(own);
  DrainEvents();
  EXPECT_EQ(FindPage("bare", "alone"), nullptr);
  EXPECT_TRUE(RegistryGet(kRegistryKindPage, "alone", "bare").isNull());
  EXPECT_EQ(FindBrowserEntry(id).browserId, -1);
}

}  // namespace
}  // namespace duvo3
