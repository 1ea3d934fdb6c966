// A page's event senders in the browser process: each event's items against the page's event
// table and its address, the close protocol with and without listeners, the popup rules, the
// download options of the page and the certificate decisions it holds until it goes.
#include "windows/browser/page_events.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/browser/posted_events.h"

#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/browser/recording_download_control.h"
#include "host/common/app_registry.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "lib/crypto/md5.h"
#include "lib/messaging/event_schema.h"
#include "windows/browser/page_executor.h"
#include "windows/browser/page_host.h"
#include "windows/browser/popups.h"
#include "windows/browser/win_host.h"

namespace duvo3 {
namespace {

constexpr int kSender = 42;
constexpr int kListenerBrowser = 7;
constexpr std::uint64_t kListenerFrame = 99;
constexpr const char* kWin = "pwin";
constexpr const char* kPage = "ppage";

Json::Value Array(std::initializer_list<Json::Value> values) { return EventItems(values); }

CertificateError Certificate(const std::string& url) {
  CertificateError error;
  error.url = url;
  error.code = -201;
  error.subject = "s.test";
  return error;
}

// Window kWin holding page kPage (neither with a view), both recorded; events are caught at
// the process transport.
class PageEventsTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "page-events-app";
    Listeners().Clear();
    ClearPopupStash();
    OpenSharedState(kSender);
    events_.Catch();
    auto win = std::make_shared<BrowserWinHost>(kWin, WindowOptions{}, nullptr, nullptr);
    BrowserWinObjects()[kWin] = win;
    win->pages()[kPage] = std::make_shared<BrowserPageHost>(kPage, kWin, PageOptions{}, nullptr);
    Json::Value record(Json::objectValue);
    record["name"] = kPage;
    record["winName"] = kWin;
    RegistryPut(kRegistryKindPage, record, kWin);
  }
  void TearDown() override {
    SetPeerTransport(nullptr);
    BrowserWinObjects().clear();
    Listeners().Clear();
    ClearPopupStash();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  static BrowserPageHost& Page() { return *FindPage(kWin, kPage); }
  static bool PageKept() {
    return FindPage(kWin, kPage) != nullptr && RegistryGet(kRegistryKindPage, kPage, kWin).isObject();
  }
  static ObjectAddress Address() { return ObjectAddress{ObjectKind::kPage, kPage, kWin}; }
  static void Listen(const std::string& event) {
    Listeners().Set(Address(), event, kListenerBrowser, kListenerFrame);
  }

  std::vector<std::string> TakeEvents() { return events_.TakeEvents(); }

  // The one message posted since the last call, checked for its target and the page's
  // address; its items from [4] on.
  Json::Value TakeItems() {
    return events_.TakeItems(ParseJsonText(R"(["page",false,"ppage","pwin"])"), kListenerBrowser, kListenerFrame);
  }

  void Continue(const std::string& event, std::vector<Json::Value> items = {}) {
    ObjectMessage message = ObjectMessage::ForPage("Continue_" + event, false, kPage, kWin);
    for (const Json::Value& item : items) message.Add(item);
    executor_.Execute(MessageSource{kSender, nullptr}, message);
  }

  PostedEvents events_;
  PageExecutor executor_;
};

// Each sender posts its event's items, which fit the page's event table, to the page's
// listener; without a listener nothing is posted.
TEST_F(PageEventsTest, EachSenderPostsItemsThatFitThePagesEventTable) {
  NavigationRequest navigation;
  navigation.url = "http://h/next";
  navigation.mainFrame = false;
  navigation.transitionType = 3;
  navigation.frameId = "21";
  PopupRequest link;
  link.url = "http://h/tab";
  link.disposition = kDispositionNewForegroundTab;
  link.frameId = "5";
  PopupRequest popup;
  popup.url = "http://h/~user/pop|up";
  popup.width = 300;
  popup.disposition = kDispositionNewPopup;
  ResourceLoad resource{"http://h/s.js", 0, 200, 12};
  DownloadItemInfo download;
  download.id = 4;
  download.url = "http://h/f.zip";
  struct Case {
    const char* event;
    std::function<void(BrowserPageHost&)> raise;
    Json::Value items;
  };
  const std::vector<Case> cases = {
      {kWinEventAddressChange, [](BrowserPageHost& p) { SendAddressChange(PageEventOwner(p), "http://h/a"); },
       Array({"http://h/a"})},
      {kWinEventTitleChange, [](BrowserPageHost& p) { SendTitleChange(PageEventOwner(p), "T"); }, Array({"T"})},
      {kWinEventStatusMessage, [](BrowserPageHost& p) { SendStatusMessage(PageEventOwner(p), "s"); },
       Array({"s"})},
      {kWinEventFaviconUrlChange, [](BrowserPageHost& p) { SendFaviconUrlChange(PageEventOwner(p), "[]"); },
       Array({"[]"})},
      {kWinEventLoadEnd, [](BrowserPageHost& p) { SendLoadEnd(PageEventOwner(p), false, "http://h/f", 404); },
       Array({false, "http://h/f", 404})},
      {kWinEventLoadError,
       [](BrowserPageHost& p) { SendLoadError(PageEventOwner(p), true, LoadError{-2, "failed"}, "http://x/"); },
       Array({true, -2, "http://x/", "failed"})},
      {kWinEventBeforeBrowse, [&](BrowserPageHost& p) { SendBeforeBrowse(PageEventOwner(p), navigation); },
       Array({"http://h/next", false, 3, false, false, "21"})},
      {kWinEventOpenUrlFromTab, [&](BrowserPageHost& p) { SendOpenUrlFromTab(PageEventOwner(p), link); },
       Array({"http://h/tab", kDispositionNewForegroundTab, false, "5"})},
      // A URL with "~" and "|" travels whole; a width asked for is a geometry.
      {kWinEventBeforePopup, [&](BrowserPageHost& p) { SendPageBeforePopup(p, popup); },
       Array({"http://h/~user/pop|up", false, kDispositionNewPopup})},
      {kPageEventAfterPopup, [](BrowserPageHost& p) { SendPageAfterPopup(p, "http://h/~u/", "cef_pw_popup_17"); },
       Array({"http://h/~u/", "cef_pw_popup_17"})},
      {kWinEventResourceLoadComplete,
       [&](BrowserPageHost& p) { SendResourceLoadComplete(PageEventOwner(p), resource); },
       Array({"http://h/s.js", 0, 200, 12})},
      {kWinEventDownloadUpdated,
       [&](BrowserPageHost& p) { SendDownloadUpdated(PageEventOwner(p), download, nullptr); },
       Array({JsonToText(DownloadItemRecord(download))})},
      {kWinEventBeforeClose, [](BrowserPageHost& p) { SendPageBeforeClose(p); }, Array({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    c.raise(Page());
    EXPECT_TRUE(TakeEvents().empty()) << "posted without a listener";
    Listen(c.event);
    c.raise(Page());
    const Json::Value items = TakeItems();
    EXPECT_EQ(items, c.items);
    const EventSchema* schema = FindEventSchema(PageEventSchemas(), c.event);
    ASSERT_NE(schema, nullptr);
    EXPECT_TRUE(ItemsFitSchema(*schema, items));
  }
  // A page's browser end is told as OnBeforeClose only: pages have no OnClose.
  Listen(kWinEventClose);
  SendPageBeforeClose(Page());
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"OnBeforeClose"});
}

// A close request: a listener keeps the page; without one the page, its record and its
// listeners go, and its held decisions are dropped unanswered.
TEST_F(PageEventsTest, CloseRequestDestroysThePageUnlessItsListenerKeepsIt) {
  struct Case {
    const char* name;
    bool closingListener;
    std::vector<std::string> events;
    bool kept;
  };
  const Case cases[] = {
      {"no listener", false, {}, false},
      {"closing listener", true, {"OnWindowClosing"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Listen(kWinEventCertificateError);
    if (c.closingListener) Listen(kWinEventWindowClosing);
    auto decision = std::make_shared<RecordingDecision>();
    EXPECT_TRUE(SendCertificateError(PageEventOwner(Page()), Certificate("https://h/"), decision));
    events_.posted.clear();
    std::weak_ptr<BrowserPageHost> held = FindPage(kWin, kPage);
    EXPECT_TRUE(SendPageWindowClosing(Page()));
    EXPECT_EQ(TakeEvents(), c.events);
    EXPECT_EQ(PageKept(), c.kept);
    EXPECT_EQ(Listeners().Find(Address(), kWinEventCertificateError).exists(), c.kept);
    EXPECT_EQ(held.expired(), !c.kept);
    EXPECT_TRUE(decision->calls.empty());
    EXPECT_EQ(decision.use_count(), c.kept ? 2 : 1) << "held by the page only while it stays";
  }
}

// The popup rules: an OnBeforePopup listener cancels and stashes it, and the listener's false
// makes it; with only an OnAfterPopup listener the engine makes it (to become a page); with
// none the engine makes it its own way.
TEST_F(PageEventsTest, PopupsFollowThePagesListeners) {
  PopupRequest popup;
  popup.url = "http://h/pop";
  struct Case {
    const char* name;
    std::vector<const char*> listeners;
    bool cancelled;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"no listener", {}, false, {}},
      {"after-popup listener only", {kPageEventAfterPopup}, false, {}},
      {"before-popup listener", {kWinEventBeforePopup}, true, {"OnBeforePopup"}},
      {"both", {kWinEventBeforePopup, kPageEventAfterPopup}, true, {"OnBeforePopup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const char* event : c.listeners) Listen(event);
    EXPECT_EQ(SendPageBeforePopup(Page(), popup), c.cancelled);
    EXPECT_EQ(TakeEvents(), c.events);
    EXPECT_EQ(StashedPopup().has_value(), c.cancelled);
  }
  // The stashed popup is made only on its listener's answer.
  Listeners().Remove(Address(), kWinEventBeforePopup);
  Continue(kWinEventBeforePopup);
  EXPECT_TRUE(StashedPopup());
  Listen(kWinEventBeforePopup);
  Continue(kWinEventBeforePopup);
  EXPECT_FALSE(StashedPopup());
}

TEST_F(PageEventsTest, DownloadsWithoutListenerFollowThePagesOptions) {
  // Never the application's folder: a file there would become its code.
  const std::string userFolder = UserDownloadFolder();
  ASSERT_FALSE(userFolder.empty());
  struct Case {
    const char* name;
    bool silent;
    bool dialog;
    std::string folder;
    bool handled;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"not silent: the engine's own way", false, false, "/tmp/p/", false, {}},
      {"silent with the dialog", true, true, "/tmp/p/", true, {"continue /home/u/b.txt dialog"}},
      {"silent into the page's folder", true, false, "/tmp/p/", true, {"continue /tmp/p/b.txt"}},
      {"folder without its separator", true, false, "/tmp/p", true, {"continue /tmp/p/b.txt"}},
      {"no folder: the user's download folder", true, false, "", true, {"continue " + userFolder + "/b.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page().options().silentDownload = c.silent;
    Page().options().showDownloadDlg = c.dialog;
    Page().options().defaultDownloadPath = c.folder;
    DownloadItemInfo item;
    item.fullPath = "/home/u/b.txt";
    auto control = std::make_shared<RecordingControl>();
    EXPECT_EQ(SendGetDownload(PageEventOwner(Page()), kSender, item, "b.txt", control), c.handled);
    EXPECT_EQ(control->calls, c.calls);
  }
  // A listener holds the download and its first update cancels it.
  Listen(kWinEventGetDownload);
  auto control = std::make_shared<RecordingControl>();
  EXPECT_TRUE(SendGetDownload(PageEventOwner(Page()), kSender, DownloadItemInfo{}, "b.txt", control));
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"OnGetDownload"});
  SendDownloadUpdated(PageEventOwner(Page()), DownloadItemInfo{}, control);
  EXPECT_EQ(control->calls, std::vector<std::string>{"cancel"});
}

// Decisions are held per page and URL under Md5Hex(page name + "_" + URL); the answer
// completes the newest one once, and only while its listener exists.
TEST_F(PageEventsTest, CertificateAnswersCompleteThePagesNewestHeldDecision) {
  EXPECT_FALSE(SendCertificateError(PageEventOwner(Page()), Certificate("https://h/"),
                                    std::make_shared<RecordingDecision>()))
      << "refused without a listener";
  Listen(kWinEventCertificateError);
  auto older = std::make_shared<RecordingDecision>();
  auto newer = std::make_shared<RecordingDecision>();
  SendCertificateError(PageEventOwner(Page()), Certificate("https://h/"), older);
  SendCertificateError(PageEventOwner(Page()), Certificate("https://h/"), newer);
  ASSERT_EQ(Page().pendingCertificates().size(), 1u);
  EXPECT_EQ(Page().pendingCertificates().begin()->first, Md5Hex(std::string(kPage) + "_https://h/", false));
  Listeners().Remove(Address(), kWinEventCertificateError);
  Continue(kWinEventCertificateError, {"https://h/", true});
  EXPECT_TRUE(newer->calls.empty()) << "answered after its listener went";
  Listen(kWinEventCertificateError);
  Continue(kWinEventCertificateError, {"https://h/", "true"});
  Continue(kWinEventCertificateError, {"https://h/", "true"});
  EXPECT_TRUE(older->calls.empty());
  EXPECT_EQ(newer->calls, std::vector<std::string>{"allow https://h/"});
  // A window's own close query is no page's answer.
  Listen(kWinEventCloseQuery);
  Continue(kWinEventCloseQuery);
  EXPECT_TRUE(PageKept());
}

}  // namespace
}  // namespace duvo3
