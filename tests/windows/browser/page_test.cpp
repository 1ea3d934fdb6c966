// A window's pages in the browser process, on real native windows and views of the test
// display: creation with its records and placement, the anchored layout over resizes,
// property changes, removal, the page's messages and a child window taken in.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine_fixture.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_routing.h"
#include "host/browser/browser_process.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_executor.h"
#include "windows/browser/page_host.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"
#include "windows/browser/window_views_fixture.h"

// The X11 headers come last: their macros would rename the test framework's own names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace duvo3 {
namespace {

// Far above the ids of the pages' browsers that the tests make.
constexpr int kSender = 9041;

std::string OptionsText(const Json::Value& options) { return JsonToText(options); }

class PageTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() { StartEngine("/tmp/duvo3-page-test-XXXXXX"); }

  void SetUp() override {
    WindowViewsTest::SetUp();
    ProcessSettings().app_name = "page-test-app";
    OpenSharedState(kSender);
    CreateCallSemaphore(kSender);
    DrainCallSemaphore(kSender);
  }

  static bool DrawnAt(const BrowserPageHost& page, const Band& band) {
    return RunUntil([&] { return DrawnBand(page) == band; });
  }

  // Resizes the window for real and waits for its view to follow.
  static void Resize(BrowserWinHost& win, int width, int height) {
    ResizeNativeWindow(win.window(), Size{width, height});
    const int inset = ViewInset(win.options());
    ASSERT_TRUE(RunUntil([&] {
      return win.clientRect().width == width - 2 * inset &&
             win.clientRect().height == height - 2 * inset;
    })) << "the window did not take " << width << "x" << height;
  }

  static Json::Value PageRecord(const std::string& winName, const std::string& name) {
    return RegistryGet(kRegistryKindPage, name, winName);
  }

  std::optional<ReplyRule> Run(const ObjectMessage& message) {
    return executor_.Execute(MessageSource{kSender, nullptr}, message);
  }

  static ObjectMessage Message(const std::string& name, const std::string& page,
                               const std::string& winName, std::vector<Json::Value> items = {},
                               bool wait = false) {
    ObjectMessage message = ObjectMessage::ForPage(name, wait, page, winName);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  PageExecutor executor_;
};

// A made page is its own browser over the window's view, known to the browser list, its
// identity and the registry as a page of its window, and drawn at its rectangle measured from
// the window's view (which sits inside a frameless window's border).
TEST_F(PageTest, CreationRecordsThePageAndPlacesItsViewInsideTheWindowsView) {
  struct Case {
    int borderStyle;
    Band drawn;
  };
  const Case cases[] = {{kFrameless, Band{11, 21, 120, 80}}, {kFramed, Band{10, 20, 120, 80}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.borderStyle));
    BrowserWinHost& win = MakeWin("w1", c.borderStyle);
    std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
    ASSERT_TRUE(page);
    const int id = page->browser()->id();

    const Json::Value record = PageRecord("w1", "p1");
    EXPECT_EQ(record["name"], "p1");
    EXPECT_EQ(record["winName"], "w1");
    EXPECT_EQ(record["browserId"], id);
    EXPECT_EQ(record["left"], 10);
    const BrowserEntry entry = FindBrowserEntry(id);
    EXPECT_EQ(entry.type, kBrowserTypePage);
    EXPECT_EQ(entry.name, "p1");
    EXPECT_EQ(entry.pname, "w1");
    const std::optional<BrowserIdentity> identity = ReadBrowserIdentity(id);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->type, kBrowserTypePage);
    EXPECT_EQ(identity->pname, "w1");

    EXPECT_EQ(gtk_widget_get_toplevel(page->browser()->widget()), win.window());
    EXPECT_TRUE(DrawnAt(*page, c.drawn)) << DrawnBand(*page).x << "," << DrawnBand(*page).y;
    // A second page of the same name is refused and the first stays.
    EXPECT_FALSE(CreatePageObject(win, "p1", OptionsText(PageOptionsAt(0, 0, 5, 5))));
    EXPECT_EQ(FindPage("w1", "p1"), page);
    RemoveAllPages(win);
    BrowserWinObjects().clear();
  }
}

TEST_F(PageTest, CreationRefusesAnEmptyNameOrOptionText) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  EXPECT_FALSE(CreatePageObject(win, "", OptionsText(PageOptionsAt(0, 0, 5, 5))));
  EXPECT_FALSE(CreatePageObject(win, "p1", ""));
  EXPECT_TRUE(win.pages().empty());
}

// A page made hidden or disabled exists and stays so; the newest page is on top.
TEST_F(PageTest, CreationHidesDisablesAndRaisesByTheOptions) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  Json::Value hidden = PageOptionsAt(0, 0, 50, 50);
  hidden["visible"] = false;
  hidden["enabled"] = false;
  std::shared_ptr<BrowserPageHost> first = MakePage(win, "hidden", hidden);
  std::shared_ptr<BrowserPageHost> second = MakePage(win, "shown", PageOptionsAt(0, 0, 50, 50));
  ASSERT_TRUE(first && second);
  DrainEvents();
  EXPECT_FALSE(gtk_widget_get_visible(first->browser()->widget()));
  EXPECT_FALSE(gtk_widget_get_sensitive(first->browser()->widget()));
  EXPECT_TRUE(gtk_widget_get_visible(second->browser()->widget()));
  EXPECT_TRUE(PageRecord("w1", "hidden").isObject());

  auto topmost = [&] { return TopmostOverlayChild(win); };
  EXPECT_EQ(topmost(), second->browser()->widget());
  Run(Message(kPageBringToFrontMessage, "hidden", "w1"));
  EXPECT_EQ(topmost(), first->browser()->widget());

  // The window's view taking the focus raises the visible pages in name order: "shown" over
  // "later", which a front request had put on top; the hidden page stays where it was.
  std::shared_ptr<BrowserPageHost> later = MakePage(win, "later", PageOptionsAt(0, 0, 50, 50));
  ASSERT_TRUE(later);
  EXPECT_EQ(topmost(), later->browser()->widget());
  RaiseVisiblePages(win);
  EXPECT_EQ(topmost(), second->browser()->widget());
}

// Anchored left and right a page grows with its view, right only it moves, without anchors it
// stays, downwards alike; sizes back and forth never drift, whatever the window's frame.
TEST_F(PageTest, AnchoredPagesFollowTheViewOverRepeatedResizes) {
  struct Anchor {
    const char* name;
    bool left, top, right, bottom;
    Band grown;  // after the view grew by 100 x 60
  };
  const Anchor anchors[] = {
      {"left+right, top+bottom", true, true, true, true, Band{10, 20, 220, 140}},
      {"right, bottom", false, false, true, true, Band{110, 80, 120, 80}},
      {"none", false, false, false, false, Band{10, 20, 120, 80}},
  };
  for (int style : {kFramed, kFrameless}) {
    SCOPED_TRACE("style " + std::to_string(style));
    BrowserWinHost& win = MakeWin("w1", style);
    for (const Anchor& a : anchors) {
      Json::Value options = PageOptionsAt(10, 20, 120, 80);
      options["anchors"]["akLeft"] = a.left;
      options["anchors"]["akTop"] = a.top;
      options["anchors"]["akRight"] = a.right;
      options["anchors"]["akBottom"] = a.bottom;
      MakePage(win, a.name, options);
    }
    for (int round = 0; round < 3; ++round) {
      Resize(win, 500, 360);
      for (const Anchor& a : anchors) {
        SCOPED_TRACE(std::string(a.name) + " grown, round " + std::to_string(round));
        const PageOptions& o = FindPage("w1", a.name)->options();
        EXPECT_EQ((Band{o.left, o.top, o.width, o.height}), a.grown);
        const Json::Value record = PageRecord("w1", a.name);
        EXPECT_EQ((Band{record["left"].asInt(), record["top"].asInt(), record["width"].asInt(),
                        record["height"].asInt()}),
                  a.grown);
      }
      Resize(win, 400, 300);
      for (const Anchor& a : anchors) {
        SCOPED_TRACE(std::string(a.name) + " back, round " + std::to_string(round));
        const PageOptions& o = FindPage("w1", a.name)->options();
        EXPECT_EQ((Band{o.left, o.top, o.width, o.height}), (Band{10, 20, 120, 80}));
      }
    }
    // The view is drawn where the options say.
    Resize(win, 500, 360);
    const int inset = ViewInset(win.options());
    EXPECT_TRUE(DrawnAt(*FindPage("w1", anchors[0].name), Band{10 + inset, 20 + inset, 220, 140}));
    RemoveAllPages(win);
    BrowserWinObjects().clear();
  }
}

TEST_F(PageTest, ALayoutFromAnAllZeroRectangleMovesNothing) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
  win.clientRect() = Band{0, 0, 900, 900};
  LayoutAnchoredPages(win, Band{});
  EXPECT_EQ(page->options().width, 120);
  EXPECT_EQ(PageRecord("w1", "p1")["width"], 120);
}

// Each property applies to the page and its view and is recorded.
TEST_F(PageTest, PropertyChangesApplyAndAreRecorded) {
  struct Case {
    const char* property;
    Json::Value value;
    std::function<void(BrowserPageHost&)> check;
  };
  const Case cases[] = {
      {"width", 200,
       [](BrowserPageHost& page) {
         EXPECT_EQ(page.options().width, 200);
         EXPECT_EQ(OverlayChildBand(page.browser()->widget())->width, 200);
       }},
      {"left", 30,
       [](BrowserPageHost& page) { EXPECT_EQ(OverlayChildBand(page.browser()->widget())->x, 30); }},
      {"visible", false,
       [](BrowserPageHost& page) { EXPECT_FALSE(gtk_widget_get_visible(page.browser()->widget())); }},
      {"enabled", false,
       [](BrowserPageHost& page) { EXPECT_FALSE(gtk_widget_get_sensitive(page.browser()->widget())); }},
      {"zoomLevel", 1.5,
       [](BrowserPageHost& page) { EXPECT_DOUBLE_EQ(page.browser()->ZoomLevel(), 1.5); }},
      {"akRight", false, [](BrowserPageHost& page) { EXPECT_FALSE(page.options().akRight); }},
      {"url", "about:blank#two",
       [](BrowserPageHost& page) { EXPECT_EQ(page.options().url, "about:blank#two"); }},
      {"showDownloadDlg", false,
       [](BrowserPageHost& page) { EXPECT_FALSE(page.options().showDownloadDlg); }},
      // A name the table does not know is only recorded.
      {"colour", "red", [](BrowserPageHost& page) { EXPECT_EQ(page.options().width, 120); }},
  };
  BrowserWinHost& win = MakeWin("w1", kFramed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
    ASSERT_TRUE(page);
    Json::Value object = PageRecord("w1", "p1");
    object[c.property] = c.value;
    Run(Message(kPageModifyPropertyMessage, "p1", "w1", {c.property, JsonToText(object)}));
    EXPECT_EQ(PageRecord("w1", "p1")[c.property], c.value);
    c.check(*page);
    RemovePageObject(win, "p1");
  }
}

TEST_F(PageTest, AnUnchangedGeometryVisibilityOrAnchorChangesNothingNotEvenTheRecord) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
  for (const char* property : {"top", "left", "width", "height", "visible", "akLeft"}) {
    Json::Value record = PageRecord("w1", "p1");
    record["marker"] = "changed elsewhere";
    RegistryPut(kRegistryKindPage, record, "w1");
    Json::Value object = PageRecord("w1", "p1");
    object.removeMember("marker");
    ModifyPageProperty(*FindPage("w1", "p1"), property, object);
    EXPECT_EQ(PageRecord("w1", "p1")["marker"], "changed elsewhere") << property;
  }
}

// Removing a page (by the window's message, or with its window) ends its browser and drops
// the page and its record; a name without a page is still a success. The page that sends the
// messages files and drops the record itself before it sends them.
TEST_F(PageTest, RemovalEndsTheBrowserAndDropsThePageAndItsRecord) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
  ASSERT_TRUE(page);
  WinExecutor winExecutor;
  ASSERT_TRUE(RegistryRemove(kRegistryKindPage, "p1", "w1"));
  ObjectMessage remove = ObjectMessage::ForWin(kWinRemovePageMessage, false, "w1");
  remove.Add("p1");
  winExecutor.Execute(MessageSource{kSender, nullptr}, remove);
  EXPECT_EQ(FindPage("w1", "p1"), nullptr);
  EXPECT_TRUE(page->browser()->closed());
  EXPECT_TRUE(PageRecord("w1", "p1").isNull());
  EXPECT_TRUE(RemovePageObject(win, "nothing"));
  EXPECT_FALSE(RemovePageObject(win, ""));

  Json::Value filed(Json::objectValue);
  filed["name"] = "p2";
  filed["browserId"] = kSender;
  ASSERT_TRUE(RegistryPut(kRegistryKindPage, filed, "w1"));
  ObjectMessage create = ObjectMessage::ForWin(kWinCreatePageMessage, false, "w1");
  create.Add("p2");
  create.Add(OptionsText(PageOptionsAt(0, 0, 40, 40)));
  winExecutor.Execute(MessageSource{kSender, nullptr}, create);
  std::shared_ptr<BrowserPageHost> second = FindPage("w1", "p2");
  ASSERT_TRUE(second);
  EXPECT_EQ(PageRecord("w1", "p2")["browserId"], second->browser()->id());
  RemoveWinObject("w1");
  EXPECT_TRUE(second->browser()->closed());
  EXPECT_TRUE(PageRecord("w1", "p2").isNull());
}

// A page that removes a window (or page) and makes a new one of the same name in one script
// turn files the new record before the old object goes here: that record, and the pages
// filed in it, stay; only a record that names the old object's browser goes.
TEST_F(PageTest, RemovalLeavesTheRecordsOfANewObjectOfTheSameName) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> old = MakePage(win, "p1", PageOptionsAt(10, 20, 120, 80));
  std::shared_ptr<BrowserPageHost> kept = MakePage(win, "p2", PageOptionsAt(0, 0, 40, 40));
  // A browser that stays open throughout: the shared state closes with the last one.
  std::shared_ptr<BrowserPageHost> other = MakePage(MakeWin("w2", kFramed), "stays", PageOptionsAt(0, 0, 40, 40));
  ASSERT_TRUE(old && kept && other);
  ASSERT_TRUE(RunUntil([] { return BrowserProcess().open_browsers.size() == 3; }));

  // removePage("p1"); createPage("p1", ...)
  Json::Value page(Json::objectValue);
  page["name"] = "p1";
  page["browserId"] = kSender;
  ASSERT_TRUE(RegistryPut(kRegistryKindPage, page, "w1"));
  EXPECT_TRUE(RemovePageObject(win, "p1"));
  EXPECT_TRUE(old->browser()->closed());
  EXPECT_EQ(PageRecord("w1", "p1")["browserId"], kSender);

  // removeWin("w1"); createWin("w1", ...); createPage("p2", ...)
  Json::Value window(Json::objectValue);
  window["name"] = "w1";
  window["browserId"] = kSender;
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, window));
  page["name"] = "p2";
  ASSERT_TRUE(RegistryPut(kRegistryKindPage, page, "w1"));
  EXPECT_TRUE(RemoveWinObject("w1"));
  EXPECT_EQ(FindWin("w1"), nullptr);
  EXPECT_TRUE(kept->browser()->closed());
  EXPECT_EQ(RegistryGet(kRegistryKindWin, "w1")["browserId"], kSender);
  EXPECT_EQ(PageRecord("w1", "p2")["browserId"], kSender);
}

// A window that cannot be made is logged, and the record its page filed goes, so the page
// finds no window of the name; a live window of the name keeps its own record.
TEST_F(PageTest, AWindowThatCannotBeMadeIsLoggedAndLosesThePagesRecord) {
  const std::string log = "/tmp/duvo3-page-test-" + std::to_string(getpid()) + ".log";
  const std::string before = std::exchange(ProcessSettings().logs.host_log_path, log);
  std::remove(log.c_str());
  Json::Value filed(Json::objectValue);
  filed["name"] = "never";
  filed["browserId"] = kSender;
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, filed));
  EXPECT_FALSE(CreateWinForPage("never", "", kSender));
  EXPECT_TRUE(RegistryGet(kRegistryKindWin, "never").isNull());
  EXPECT_NE(ReadFileText(log).find("[CreateWin Error]:the window was not made: never"), std::string::npos)
      << ReadFileText(log);

  MakeWin("live", kFramed);
  Json::Value own = RegistryGet(kRegistryKindWin, "live");
  ASSERT_TRUE(own.isObject());
  EXPECT_FALSE(CreateWinForPage("live", OptionsText(PageOptionsAt(0, 0, 40, 40)), kSender));
  EXPECT_EQ(RegistryGet(kRegistryKindWin, "live"), own);
  std::remove(log.c_str());
  ProcessSettings().logs.host_log_path = before;
}

// The page files a window's record before its "CreateWin" comes here and drops it again on
// removeWin before its "RemoveWin" comes: the window made meanwhile completes only a record
// that is there, and the removal leaves whatever record a later createWin filed. Otherwise
// every page would list the removed window between the two messages.
TEST_F(PageTest, AWindowRemovedByItsPageIsListedOnlyWhileThePageHasItsRecord) {
  // A browser that stays open throughout: the shared state closes with the last one.
  std::shared_ptr<BrowserPageHost> other = MakePage(MakeWin("holder", kFramed), "stays", PageOptionsAt(0, 0, 40, 40));
  ASSERT_TRUE(other);
  ASSERT_TRUE(RunUntil([] { return BrowserProcess().open_browsers.size() == 1; }));
  Json::Value filed(Json::objectValue);
  filed["browserId"] = kSender;
  const std::string options = OptionsText(PageOptionsAt(0, 0, 40, 40));

  // createWin("gone"); removeWin("gone")
  filed["name"] = "gone";
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, filed));
  ASSERT_TRUE(RegistryRemove(kRegistryKindWin, "gone"));
  ASSERT_TRUE(CreateWinForPage("gone", options, kSender));
  EXPECT_TRUE(RegistryGet(kRegistryKindWin, "gone").isNull());
  EXPECT_TRUE(RemoveWinForPage("gone"));
  EXPECT_EQ(FindWin("gone"), nullptr);
  EXPECT_TRUE(RegistryGet(kRegistryKindWin, "gone").isNull());

  // createWin("again"); removeWin("again"); createWin("again"): the page's second record is
  // the one there when the first message comes.
  filed["name"] = "again";
  ASSERT_TRUE(RegistryPut(kRegistryKindWin, filed));
  ASSERT_TRUE(CreateWinForPage("again", options, kSender));
  std::shared_ptr<BrowserWinHost> first = FindWin("again");
  ASSERT_TRUE(first && first->browser());
  EXPECT_TRUE(RemoveWinForPage("again"));
  EXPECT_FALSE(RegistryGet(kRegistryKindWin, "again").isNull());
  ASSERT_TRUE(CreateWinForPage("again", options, kSender));
  std::shared_ptr<BrowserWinHost> second = FindWin("again");
  ASSERT_TRUE(second && second->browser());
  EXPECT_NE(second, first);
  EXPECT_EQ(RegistryGet(kRegistryKindWin, "again")["browserId"], second->browser()->id());

  EXPECT_FALSE(RemoveWinForPage(""));
}

// The same for a window's pages: the page files a page's record before the window's
// "CreatePage" comes here and drops it again on removePage before "RemovePage" comes. Were the
// page to record itself anew, the window's pages would list a page already removed between the
// two messages, and a page made again after its removal would lose its record.
TEST_F(PageTest, APageRemovedByItsWindowsPageIsListedOnlyWhileThePageHasItsRecord) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  // A browser that stays open throughout: the shared state closes with the last one.
  ASSERT_TRUE(MakePage(win, "stays", PageOptionsAt(0, 0, 40, 40)));
  ASSERT_TRUE(RunUntil([] { return BrowserProcess().open_browsers.size() == 1; }));
  WinExecutor winExecutor;
  auto send = [&](const char* name, const std::string& page) {
    ObjectMessage message = ObjectMessage::ForWin(name, false, "w1");
    message.Add(page);
    if (std::string(name) == kWinCreatePageMessage) message.Add(OptionsText(PageOptionsAt(50, 0, 40, 40)));
    winExecutor.Execute(MessageSource{kSender, nullptr}, message);
  };
  Json::Value filed(Json::objectValue);
  filed["browserId"] = kSender;

  // createPage("gone"); removePage("gone")
  filed["name"] = "gone";
  ASSERT_TRUE(RegistryPut(kRegistryKindPage, filed, "w1"));
  ASSERT_TRUE(RegistryRemove(kRegistryKindPage, "gone", "w1"));
  send(kWinCreatePageMessage, "gone");
  EXPECT_NE(FindPage("w1", "gone"), nullptr);
  EXPECT_TRUE(PageRecord("w1", "gone").isNull());
  send(kWinRemovePageMessage, "gone");
  EXPECT_EQ(FindPage("w1", "gone"), nullptr);
  EXPECT_TRUE(PageRecord("w1", "gone").isNull());

  // createPage("again"); removePage("again"); createPage("again"): the page's second record is
  // the one there when the first message comes.
  filed["name"] = "again";
  ASSERT_TRUE(RegistryPut(kRegistryKindPage, filed, "w1"));
  send(kWinCreatePageMessage, "again");
  std::shared_ptr<BrowserPageHost> first = FindPage("w1", "again");
  ASSERT_TRUE(first && first->browser());
  send(kWinRemovePageMessage, "again");
  EXPECT_TRUE(first->browser()->closed());
  EXPECT_FALSE(PageRecord("w1", "again").isNull());
  send(kWinCreatePageMessage, "again");
  std::shared_ptr<BrowserPageHost> second = FindPage("w1", "again");
  ASSERT_TRUE(second && second->browser());
  EXPECT_NE(second, first);
  EXPECT_EQ(PageRecord("w1", "again")["browserId"], second->browser()->id());
}

// The page's reading messages answer under the page's own keys; pages of the same name in
// two windows keep their listeners apart; unknown pages and names do nothing.
TEST_F(PageTest, ExecutorAnswersUnderThePagesKeysAndKeepsSameNamedPagesApart) {
  BrowserWinHost& first = MakeWin("w1", kFramed);
  BrowserWinHost& second = MakeWin("w2", kFramed);
  MakePage(first, "main", PageOptionsAt(0, 0, 40, 40));
  MakePage(second, "main", PageOptionsAt(0, 0, 40, 40));

  const ObjectMessage url = Message(kPageMainFrameUrlMessage, "main", "w1", {kSender}, true);
  ExpectCallAnswer(kSender, url.sequence);
  EXPECT_EQ(Run(url), ReplyRule::kAnsweredNow);
  EXPECT_EQ(ReplyBaseKey(*url.Address(), url.name), "mainMainFrameUrl");
  EXPECT_EQ(FiledCallAnswer(kSender, url.sequence), "about:blank");
  const ObjectMessage back = Message(kPageCanGoBackMessage, "main", "w1", {kSender}, true);
  ExpectCallAnswer(kSender, back.sequence);
  EXPECT_EQ(Run(back), ReplyRule::kAnsweredNow);
  EXPECT_EQ(FiledCallAnswer(kSender, back.sequence), false);

  Run(Message(kPageAddListenerMessage, "main", "w2", {"OnLoadEnd", 7}));
  EXPECT_TRUE(Listeners().Find(ObjectAddress{ObjectKind::kPage, "main", "w2"}, "OnLoadEnd").exists());
  EXPECT_FALSE(Listeners().Find(ObjectAddress{ObjectKind::kPage, "main", "w1"}, "OnLoadEnd").exists());
  Run(Message(kPageRemoveListenerMessage, "main", "w2", {"OnLoadEnd"}));
  EXPECT_FALSE(Listeners().Find(ObjectAddress{ObjectKind::kPage, "main", "w2"}, "OnLoadEnd").exists());

  EXPECT_EQ(Run(Message(kPageReloadMessage, "main", "w3")), std::nullopt);
  EXPECT_EQ(Run(Message("Unknown", "main", "w1")), std::nullopt);
  EXPECT_EQ(Run(Message("Continue_", "main", "w1")), ReplyRule::kNoReply);
}

// A "Source" for a page whose browser has ended cannot be forwarded: the caller is released
// at once rather than at its time-out.
TEST_F(PageTest, ACallThatCannotBeAnsweredReleasesItsCaller) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(0, 0, 40, 40));
  page->browser()->Destroy();
  DrainEvents();
  win.pages()["p1"] = page;  // still known, its browser gone
  ASSERT_TRUE(page->browser()->closed());
  // The process's last open browser ended and left the shared state, which the application's
  // browser would have kept open: the caller's side is opened again.
  OpenSharedState(kSender);
  CreateCallSemaphore(kSender);
  DrainCallSemaphore(kSender);
  EXPECT_EQ(Run(Message(kPageSourceMessage, "p1", "w1", {kSender}, true)),
            ReplyRule::kAnsweredElsewhere);
  EXPECT_GT(DrainCallSemaphore(kSender), 0);
}

// With the page operations installed, the page's options follow its browser (the address it
// went to, its zoom at each load) and the end of its browser ends the page.
TEST_F(PageTest, ThePageFollowsItsBrowserAndEndsWithIt) {
  InstallPageOperations();
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(0, 0, 40, 40));
  ASSERT_TRUE(page);
  const int id = page->browser()->id();

  BrowserEvent moved(BrowserEventKind::kAddressChange, "about:blank#moved");
  RouteEvent(id, page->browser(), moved);
  EXPECT_EQ(page->options().url, "about:blank#moved");
  EXPECT_EQ(PageRecord("w1", "p1")["url"], "about:blank#moved");
  page->options().zoomLevel = 2.0;
  BrowserEvent started(BrowserEventKind::kLoadStart, "about:blank");
  RouteEvent(id, page->browser(), started);
  EXPECT_DOUBLE_EQ(page->browser()->ZoomLevel(), 2.0);

  page->browser()->Destroy();
  DrainEvents();
  EXPECT_EQ(FindPage("w1", "p1"), nullptr);
  EXPECT_TRUE(PageRecord("w1", "p1").isNull());
  EXPECT_EQ(FindBrowserEntry(id).browserId, -1);
}

// The engine's events of a page's own browser go through the page's target to the page's
// listeners, and the answer of those that decide goes back to the engine: without a listener
// nothing is sent and nothing decided.
TEST_F(PageTest, EngineEventsOfThePagesBrowserReachItsListenersAndAnswerTheEngine) {
  InstallPageOperations();
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(0, 0, 40, 40));
  ASSERT_TRUE(page);
  DrainEvents();
  const int id = page->browser()->id();
  PostedEvents events;
  events.Catch();
  PopupRequest link;
  link.url = "http://h/linked";
  CertificateError certificate;
  certificate.url = "https://h/";
  auto decision = std::make_shared<RecordingDecision>();
  struct Case {
    const char* listened;
    BrowserEvent event;
    bool taken;
  };
  const Case cases[] = {
      {kWinEventTitleChange, {BrowserEventKind::kTitleChange, "T"}, false},
      {kWinEventLoadEnd, {BrowserEventKind::kLoadComplete, LoadEnd{"http://h/", 200}}, false},
      {kWinEventOpenUrlFromTab, {BrowserEventKind::kOpenUrlFromTab, link}, true},
      {kWinEventCertificateError,
       {BrowserEventKind::kCertificateError, certificate, nullptr, decision}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listened);
    BrowserEvent unheard = c.event;
    RouteEvent(id, page->browser(), unheard);
    EXPECT_FALSE(unheard.taken);
    EXPECT_TRUE(events.TakeEvents().empty());
    Listeners().Set(page->address(), c.listened, kSender, 1);
    BrowserEvent heard = c.event;
    RouteEvent(id, page->browser(), heard);
    EXPECT_EQ(heard.taken, c.taken);
    EXPECT_EQ(events.TakeEvents(), std::vector<std::string>{c.listened});
  }
  SetPeerTransport(nullptr);
}

// A page's close request (its document's window.close()) is the page's: its OnWindowClosing
// listener keeps it; without one the page ends, its listeners hear OnBeforeClose, and the end
// takes the page's record, listeners, browser entry and the temporary shared objects its calls
// made.
TEST_F(PageTest, ACloseRequestEndsThePageUnlessItsListenerKeepsIt) {
  InstallPageOperations();
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> kept = MakePage(win, "kept", PageOptionsAt(0, 0, 40, 40));
  std::shared_ptr<BrowserPageHost> gone = MakePage(win, "gone", PageOptionsAt(50, 0, 40, 40));
  ASSERT_TRUE(kept && gone);
  DrainEvents();  // the engine's creation steps: the pages' browsers are open
  const int goneId = gone->browser()->id();
  PostedEvents events;
  events.Catch();
  Listeners().Set(kept->address(), kWinEventWindowClosing, kSender, 1);
  Listeners().Set(gone->address(), kWinEventTitleChange, kSender, 1);
  Listeners().Set(gone->address(), kWinEventBeforeClose, kSender, 1);
  Json::Value temporary(Json::objectValue);
  temporary["name"] = "CUS_TEMP_OBJ_0123456789ABCDEF0123456789ABCDEF";
  temporary["data"]["AppCustomObjName"] = temporary["name"];
  temporary["data"]["browserId"] = goneId;
  ASSERT_TRUE(RegistryPut(kRegistryKindCustomObj, temporary));

  EXPECT_TRUE((*client_)->DoClose(kept->browser()));
  EXPECT_TRUE((*client_)->DoClose(gone->browser()));
  DrainEvents();
  EXPECT_FALSE(kept->browser()->closed());
  EXPECT_EQ(FindPage("w1", "kept"), kept);
  EXPECT_TRUE(PageRecord("w1", "kept").isObject());

  EXPECT_TRUE(gone->browser()->closed());
  EXPECT_EQ(FindPage("w1", "gone"), nullptr);
  EXPECT_TRUE(PageRecord("w1", "gone").isNull());
  EXPECT_FALSE(Listeners().Find(gone->address(), kWinEventTitleChange).exists());
  EXPECT_EQ(FindBrowserEntry(goneId).browserId, -1);
  EXPECT_TRUE(RegistryGet(kRegistryKindCustomObj, temporary["name"].asString()).isNull());
  // Each is told once: the kept page its close request, the ended one its browser's end.
  EXPECT_EQ(events.TakeEvents(), (std::vector<std::string>{"OnWindowClosing", "OnBeforeClose"}));
  SetPeerTransport(nullptr);
}

// A child window taken in by its X11 id lives inside the page's view; a handle the display
// does not know is ignored and the process goes on.
TEST_F(PageTest, SetChildTakesInAWindowAndIgnoresABadHandle) {
  BrowserWinHost& win = MakeWin("w1", kFramed);
  std::shared_ptr<BrowserPageHost> page = MakePage(win, "p1", PageOptionsAt(0, 0, 200, 200));
  ASSERT_TRUE(page);
  DrainEvents();

  Run(Message(kPageSetChildMessage, "p1", "w1", {Json::UInt64{0x7ffffff1}}));
  Run(Message(kPageSetChildMessage, "p1", "w1", {"not a handle"}));

  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(other);
  const Window child = GDK_WINDOW_XID(gtk_widget_get_window(other));
  // A script's number, written as a double.
  Run(Message(kPageSetChildMessage, "p1", "w1", {static_cast<double>(child)}));
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  XSync(display, False);
  ASSERT_TRUE(XQueryTree(display, child, &root, &parent, &children, &count));
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, GDK_WINDOW_XID(gtk_widget_get_window(page->browser()->widget())));
}

}  // namespace
}  // namespace duvo3
