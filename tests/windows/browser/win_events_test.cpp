// The window's event senders in the browser process: the close protocol with and without
// listeners, each event's items against the window's event table, the download defaults,
// and the decisions held for a listener (certificates, popups) and their answers.
#include "windows/browser/popups.h"
#include "windows/browser/win_events.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/browser/posted_events.h"

#include "host/browser/app_events.h"
#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/browser/recording_download_control.h"
#include "host/common/app_registry.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "lib/messaging/event_schema.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"

namespace duvo3 {
namespace {

// The browser that opens the shared state and sends the Continue answers; the listener's browser
// and frame below are other numbers, so the target that TakeItems checks cannot be mistaken for
// the sender.
constexpr int kSender = 41;
constexpr int kListenerBrowser = 6;
constexpr std::uint64_t kListenerFrame = 88;
// The window's name serves three roles: its key in BrowserWinObjects, its registry record's name,
// and the third fixed item that TakeItems expects.
constexpr const char* kWin = "evwin";

// Lets a case write its expected items as a brace list of mixed JSON values.
Json::Value Array(std::initializer_list<Json::Value> values) { return EventItems(values); }

class WinEventsTest : public SharedStateTest {
 protected:
  // Each SetUp starts from no listeners, the shared state opened for kSender, and posted events
  // caught from here on. It also builds one window that is both an object and a registry record;
  // the close cases read both to tell whether the window stays.
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "win-events-app";
    Listeners().Clear();
    OpenSharedState(kSender);
    events_.Catch();
    // The window has no browser and no native window behind it (the two nulls), so only the event
    // senders and their bookkeeping run.
    auto win = std::make_shared<BrowserWinHost>(kWin, WindowOptions{}, nullptr, nullptr);
    BrowserWinObjects()[kWin] = win;
    Json::Value record(Json::objectValue);
    record["name"] = kWin;
    RegistryPut(kRegistryKindWin, record);
  }
  // Undoes SetUp, so a loop can call TearDown then SetUp to get a fresh window and no listeners
  // for each case.
  void TearDown() override {
    SetPeerTransport(nullptr);
    BrowserWinObjects().clear();
    Listeners().Clear();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // Dereferences without a check, so it is only for a window known to be open; WinOpen is the
  // check after a close.
  static BrowserWinHost& Win() { return *FindWin(kWin); }
  static bool WinOpen() { return FindWin(kWin) != nullptr; }

  // Every listener here is registered under the window with the same browser and frame, which are
  // the target that TakeItems checks.
  static void Listen(const std::string& event) {
    AddWinListener(*FindWin(kWin), event, kListenerBrowser, kListenerFrame);
  }

  std::vector<std::string> TakeEvents() { return events_.TakeEvents(); }

  // The one message posted since the last call, checked for its target and fixed items; its
  // items from [3] on.
  Json::Value TakeItems() {
    return events_.TakeItems(ParseJsonText(R"(["win",false,"evwin"])"), kListenerBrowser, kListenerFrame);
  }

  // Answers a held event as a listener's page would: a Continue_ message named after the event,
  // addressed to the window, carrying the given items and run through the same executor as any
  // other message, but sent from kSender.
  void Continue(const std::string& event, std::vector<Json::Value> items = {}) {
    ObjectMessage message = ObjectMessage::ForWin("Continue_" + event, false, kWin);
    for (const Json::Value& item : items) message.Add(item);
    executor_.Execute(MessageSource{kSender, nullptr}, message);
  }

  // Catches what is posted from SetUp on; each Take empties what it returns.
  PostedEvents events_;
  WinExecutor executor_;
};

// Who hears of a close and whether the window goes, by the listeners it has and by where the
// close comes from.
TEST_F(WinEventsTest, CloseProtocolFollowsTheListenersPresent) {
  // Where the close starts: the window system asking (OnCloseQuery), the engine closing on its own
  // (SendWinWindowClosing), or a listener's Continue_OnCloseQuery answer.
  enum class From { kWindowSystem, kEngine, kQueryAnswer };
  struct Case {
    const char* name;
    bool queryListener;
    bool closingListener;
    From from;
    std::vector<std::string> events;
    // Whether the window object and its registry record are both still there afterwards.
    bool stays;
  };
  // With a query listener, the window system only asks and the window stays. With only a closing
  // listener, that listener is told and the window stays. With neither, the window goes at once.
  // For example, "query answered, no closing listener" closes the window and posts nothing.
  const Case cases[] = {
      {"window system, no listener", false, false, From::kWindowSystem, {}, false},
      {"window system, query listener", true, false, From::kWindowSystem, {"OnCloseQuery"}, true},
      {"window system, closing listener", false, true, From::kWindowSystem,
       {"OnWindowClosing"}, true},
      {"window system, both", true, true, From::kWindowSystem, {"OnCloseQuery"}, true},
      // The engine's close request never asks the query.
      {"engine, query listener only", true, false, From::kEngine, {}, false},
      {"engine, closing listener", true, true, From::kEngine, {"OnWindowClosing"}, true},
      {"query answered, no closing listener", true, false, From::kQueryAnswer, {}, false},
      {"query answered, closing listener", true, true, From::kQueryAnswer, {"OnWindowClosing"},
       true},
      // The answer of a listener removed in the meantime closes nothing.
      {"query answered after its listener went", false, false, From::kQueryAnswer, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window and no listeners for each case, since an earlier case may already have closed
    // the window.
    TearDown();
    SetUp();
    if (c.queryListener) Listen(kWinEventCloseQuery);
    if (c.closingListener) Listen(kWinEventWindowClosing);
    switch (c.from) {
      case From::kWindowSystem:
        OnCloseQuery(Win());
        break;
      case From::kEngine:
        // The engine's close reports true whether or not it posted anything or closed the window.
        EXPECT_TRUE(SendWinWindowClosing(Win()));
        break;
      case From::kQueryAnswer:
        Continue(kWinEventCloseQuery);
        break;
    }
    EXPECT_EQ(TakeEvents(), c.events);
    EXPECT_EQ(WinOpen(), c.stays);
    // The registry record goes and stays together with the window object.
    EXPECT_EQ(RegistryGet(kRegistryKindWin, kWin).isObject(), c.stays);
  }
}

TEST_F(WinEventsTest, BeforeCloseTellsOnBeforeCloseThenOnCloseToTheirListeners) {
  // With no listener, nothing is posted.
  SendWinBeforeClose(Win());
  EXPECT_TRUE(TakeEvents().empty());
  Listen(kWinEventClose);
  Listen(kWinEventBeforeClose);
  SendWinBeforeClose(Win());
  // The listeners were added in the other order, so the order of the two events comes from the
  // sender, not from registration.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"OnBeforeClose", "OnClose"}));
  // The window itself stays: only its browser's end is told.
  EXPECT_TRUE(WinOpen());
}

// Each sender posts its event's items, which fit the window's event table; without a
// listener nothing is posted.
TEST_F(WinEventsTest, EachSenderPostsItemsThatFitTheEventTable) {
  NavigationRequest navigation;
  navigation.url = "http://h/next";
  navigation.transitionType = 7;
  navigation.redirect = true;
  navigation.userGesture = true;
  navigation.frameId = "12";
  PopupRequest link;
  link.url = "http://h/tab";
  link.disposition = kDispositionNewBackgroundTab;
  link.userGesture = true;
  // 0x1'0000'0005 is 2^32 + 5; the table below expects 5 from it.
  ResourceLoad resource{"http://h/big.bin", kResourceLoadFailed, 404, 0x1'0000'0005LL};
  DownloadItemInfo download;
  // Only the id, URL and completion are set. The expected item is the text of DownloadItemRecord
  // itself, so this case checks that the record travels whole, not its fields.
  download.id = 9;
  download.url = "http://h/f.zip";
  download.complete = true;
  struct Case {
    const char* event;
    std::function<void(BrowserWinHost&)> raise;
    Json::Value items;
  };
  const std::vector<Case> cases = {
      {kWinEventAddressChange, [](BrowserWinHost& w) { SendAddressChange(WinEventOwner(w), "http://h/a"); },
       Array({"http://h/a"})},
      {kWinEventTitleChange, [](BrowserWinHost& w) { SendTitleChange(WinEventOwner(w), "Tïtle"); }, Array({"Tïtle"})},
      {kWinEventStatusMessage, [](BrowserWinHost& w) { SendStatusMessage(WinEventOwner(w), ""); }, Array({""})},
      {kWinEventFaviconUrlChange,
       [](BrowserWinHost& w) { SendFaviconUrlChange(WinEventOwner(w), "[\"http://h/i.ico\"]"); },
       Array({"[\"http://h/i.ico\"]"})},
      {kWinEventLoadEnd, [](BrowserWinHost& w) { SendLoadEnd(WinEventOwner(w), true, "http://h/p", 200); },
       Array({true, "http://h/p", 200})},
      // The failed URL and the error's text travel (unlike the application's event).
      {kWinEventLoadError,
       [](BrowserWinHost& w) {
         // The items come out in a different order from the arguments: the main-frame flag, the
         // code, the failed URL and then the error's text.
         SendLoadError(WinEventOwner(w), true, LoadError{-105, "ERR_NAME_NOT_RESOLVED"}, "http://nx/");
       },
       Array({true, -105, "http://nx/", "ERR_NAME_NOT_RESOLVED"})},
      {kWinEventBeforeBrowse, [&](BrowserWinHost& w) { SendBeforeBrowse(WinEventOwner(w), navigation); },
       Array({"http://h/next", true, 7, true, true, "12"})},
      {kWinEventOpenUrlFromTab, [&](BrowserWinHost& w) { SendOpenUrlFromTab(WinEventOwner(w), link); },
       Array({"http://h/tab", kDispositionNewBackgroundTab, true, ""})},
      // The length keeps its low 32 bits.
      {kWinEventResourceLoadComplete, [&](BrowserWinHost& w) { SendResourceLoadComplete(WinEventOwner(w), resource); },
       Array({"http://h/big.bin", kResourceLoadFailed, 404, 5})},
      {kWinEventDownloadUpdated,
       [&](BrowserWinHost& w) { SendDownloadUpdated(WinEventOwner(w), download, nullptr); },
       Array({JsonToText(DownloadItemRecord(download))})},
  };
  // Each case raises its event twice, first without and then with a listener. Listeners pile up
  // across cases, but each event only posts to its own listener, so TakeItems still finds exactly
  // one message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    c.raise(Win());
    EXPECT_TRUE(TakeEvents().empty()) << "posted without a listener";
    Listen(c.event);
    c.raise(Win());
    const Json::Value items = TakeItems();
    EXPECT_EQ(items, c.items);
    // An ASSERT inside the loop ends the whole test, not just the case.
    const EventSchema* schema = FindEventSchema(WinEventSchemas(), c.event);
    ASSERT_NE(schema, nullptr);
    EXPECT_TRUE(ItemsFitSchema(*schema, items));
  }
  // The navigation is the listener's only while it listens.
  EXPECT_TRUE(SendOpenUrlFromTab(WinEventOwner(Win()), link));
  RemoveWinListener(Win(), kWinEventOpenUrlFromTab);
  EXPECT_FALSE(SendOpenUrlFromTab(WinEventOwner(Win()), link));
}

// The engine's events of a frame reach the window's listeners through its rows as no main
// frame's: its document's failure, and its navigation once the frame showed.
TEST_F(WinEventsTest, AFramesFailureAndNavigationReachTheListenersAsNoMainFrames) {
  Listen(kWinEventLoadError);
  Listen(kWinEventBeforeBrowse);
  // The failed URL is given twice, and the expected items carry it once.
  BrowserEvent failed(BrowserEventKind::kFrameLoadError,
                      FailedLoad{LoadError{-102, "ERR_CONNECTION_REFUSED"}, "http://h/f", "http://h/f"});
  TakeOwnerEvent(WinEventOwner(Win()), 1, failed);
  // The first item is the main-frame flag, false for a frame's failure.
  EXPECT_EQ(TakeItems(), Array({false, -102, "http://h/f", "ERR_CONNECTION_REFUSED"}));
  NavigationRequest navigation;
  navigation.url = "http://h/f";
  navigation.mainFrame = false;
  navigation.frameId = "12";
  // At the decision nothing is told: the engine does not say which frame it is for.
  BrowserEvent decided(BrowserEventKind::kBeforeBrowse, navigation);
  TakeOwnerEvent(WinEventOwner(Win()), 1, decided);
  // Even with a BeforeBrowse listener, the decision alone posts nothing.
  EXPECT_TRUE(TakeEvents().empty());
  BrowserEvent told(BrowserEventKind::kNavigationPlaced, navigation);
  TakeOwnerEvent(WinEventOwner(Win()), 1, told);
  // The second item is the main-frame flag, false here; the transition type (0) and the two other
  // flags keep their defaults, and "12" is the frame id.
  EXPECT_EQ(TakeItems(), Array({"http://h/f", false, 0, false, false, "12"}));
}

TEST_F(WinEventsTest, DownloadsWithoutListenerFollowTheWindowsOptions) {
  // Never the application's folder: a file there would become its code.
  const std::string userFolder = UserDownloadFolder();
  ASSERT_FALSE(userFolder.empty());
  struct Case {
    const char* name;
    bool silent;
    bool dialog;
    std::string folder;
    std::string suggested;
    bool handled;
    std::vector<std::string> calls;
  };
  // Silent with the dialog continues to the item's own fullPath, not to the folder. A folder
  // without a trailing separator gets "/" added. The name ".." saves nothing, so the download is
  // cancelled.
  const Case cases[] = {
      {"not silent: the engine's own way", false, false, "/tmp/dl/", "a.txt", false, {}},
      {"silent with the dialog", true, true, "/tmp/dl/", "a.txt", true,
       {"continue /home/u/a.txt dialog"}},
      {"silent into the folder", true, false, "/tmp/dl/", "a.txt", true,
       {"continue /tmp/dl/a.txt"}},
      {"folder without its separator", true, false, "/tmp/dl", "a.txt", true,
       {"continue /tmp/dl/a.txt"}},
      {"no folder: the user's download folder", true, false, "", "a.txt", true,
       {"continue " + userFolder + "/a.txt"}},
      {"a name that saves nothing", true, false, "/tmp/dl/", "..", true, {"cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three options are set in every case, so the same window carries no value over from the
    // case before.
    Win().options().silentDownload = c.silent;
    Win().options().showDownloadDlg = c.dialog;
    Win().options().defaultDownloadPath = c.folder;
    DownloadItemInfo item;
    item.fullPath = "/home/u/a.txt";
    auto control = std::make_shared<RecordingControl>();
    EXPECT_EQ(SendGetDownload(WinEventOwner(Win()), kSender, item, c.suggested, control), c.handled);
    EXPECT_EQ(control->calls, c.calls);
    // With no listener, every outcome is decided here and nothing is posted.
    EXPECT_TRUE(TakeEvents().empty());
  }
}

TEST_F(WinEventsTest, DownloadListenerHoldsTheDownloadAndItsFirstUpdateCancelsIt) {
  Listen(kWinEventGetDownload);
  Listen(kWinEventDownloadUpdated);
  Win().options().silentDownload = true;
  DownloadItemInfo item;
  item.url = "http://h/f.zip";
  item.mimeType = "application/zip";
  // totalBytes is 2^32 + 16; item [3] keeps only the 16.
  item.totalBytes = 0x1'0000'0010LL;
  auto control = std::make_shared<RecordingControl>();
  EXPECT_TRUE(SendGetDownload(WinEventOwner(Win()), kSender, item, "f.zip", control));
  const Json::Value items = TakeItems();
  EXPECT_EQ(items[0], "http://h/f.zip");
  EXPECT_EQ(items[1], "f.zip");
  EXPECT_EQ(items[3], 16);
  EXPECT_TRUE(ItemsFitSchema(*FindEventSchema(WinEventSchemas(), kWinEventGetDownload), items));
  // While a listener holds the download, the control is left untouched.
  EXPECT_TRUE(control->calls.empty());
  // The first update of the held download cancels it, even though an OnDownloadUpdated listener
  // exists.
  SendDownloadUpdated(WinEventOwner(Win()), item, control);
  EXPECT_EQ(control->calls, std::vector<std::string>{"cancel"});
  EXPECT_TRUE(TakeEvents().empty()) << "no OnDownloadUpdated for a held download";
}

// A certificate error with fixed values; only the URL varies, which is what the held decisions are
// keyed by.
CertificateError Certificate(const std::string& url) {
  CertificateError error;
  error.url = url;
  error.code = -202;
  error.subject = "self.test";
  error.issuer = "self.test";
  error.der = std::vector<std::uint8_t>{0x30, 0x82};
  return error;
}

TEST_F(WinEventsTest, CertificateErrorIsRefusedWithoutListener) {
  auto decision = std::make_shared<RecordingDecision>();
  // Refused means false returned, nothing held and the decision left unrun.
  EXPECT_FALSE(SendCertificateError(WinEventOwner(Win()), Certificate("https://h/"), decision));
  EXPECT_TRUE(Win().pendingCertificates().empty());
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(WinEventsTest, CertificateEventCarriesTheCertificatesValues) {
  Listen(kWinEventCertificateError);
  EXPECT_TRUE(SendCertificateError(WinEventOwner(Win()), Certificate("https://h/"),
                                      std::make_shared<RecordingDecision>()));
  const Json::Value items = TakeItems();
  // Values the certificate does not have are empty; the DER form is its base64.
  EXPECT_EQ(items, Array({"https://h/", -202, "self.test", "self.test", "", "", "", "MII=", ""}));
  EXPECT_TRUE(
      ItemsFitSchema(*FindEventSchema(WinEventSchemas(), kWinEventCertificateError), items));
}

// The answer completes only the newest error of its URL, once; the older one is never run.
TEST_F(WinEventsTest, CertificateAnswerCompletesOnlyTheNewestHeldDecision) {
  struct Case {
    const char* name;
    Json::Value allow;
    std::string newestCall;
  };
  // Only the boolean true or the text "true" allows; any other text refuses.
  const Case cases[] = {
      {"allowed by true", true, "allow https://h/p"},
      {"allowed by the text true", "true", "allow https://h/p"},
      {"refused", false, "refuse"},
      {"refused by another text", "yes", "refuse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Listen(kWinEventCertificateError);
    auto older = std::make_shared<RecordingDecision>();
    auto newer = std::make_shared<RecordingDecision>();
    auto other = std::make_shared<RecordingDecision>();
    // Two errors for the same URL and one for another: 355 shows one held decision per URL, the
    // newer having replaced the older.
    SendCertificateError(WinEventOwner(Win()), Certificate("https://h/p"), older);
    SendCertificateError(WinEventOwner(Win()), Certificate("https://h/p"), newer);
    SendCertificateError(WinEventOwner(Win()), Certificate("https://other/"), other);
    EXPECT_EQ(Win().pendingCertificates().size(), 2u);
    Continue(kWinEventCertificateError, {"https://h/p", c.allow});
    // The second identical answer finds nothing held for the URL, so newer is run once only.
    Continue(kWinEventCertificateError, {"https://h/p", c.allow});
    // The replaced decision is dropped without ever being run.
    EXPECT_TRUE(older->calls.empty());
    EXPECT_EQ(newer->calls, std::vector<std::string>{c.newestCall});
    EXPECT_TRUE(other->calls.empty());
    EXPECT_EQ(Win().pendingCertificates().count(CertificateKey(kWin, "https://h/p")), 0u);
  }
}

TEST_F(WinEventsTest, ClosingTheWindowDropsHeldDecisionsWithoutRunningThem) {
  Listen(kWinEventCertificateError);
  Listen(kWinEventBeforePopup);
  auto decision = std::make_shared<RecordingDecision>();
  SendCertificateError(WinEventOwner(Win()), Certificate("https://h/"), decision);
  PopupRequest popup;
  popup.url = "http://h/pop";
  SendBeforePopup(WinEventOwner(Win()), popup);
  // A weak reference, so the check below shows the host is freed after the close despite what it
  // held.
  std::weak_ptr<BrowserWinHost> held = FindWin(kWin);
  // No closing listener is registered, so the engine's close removes the window at once (see the
  // close table).
  EXPECT_TRUE(SendWinWindowClosing(Win()));
  EXPECT_FALSE(WinOpen());
  EXPECT_TRUE(held.expired());
  EXPECT_TRUE(decision->calls.empty());
}

TEST_F(WinEventsTest, PopupIsStashedForItsListenerAndTheAnswerTakesIt) {
  // The popup stash is shared, so it is emptied before its state is checked.
  ClearPopupStash();
  PopupRequest popup;
  popup.url = "http://h/pop";
  popup.disposition = kDispositionNewPopup;
  EXPECT_FALSE(SendBeforePopup(WinEventOwner(Win()), popup)) << "without a listener the engine decides";
  EXPECT_FALSE(StashedPopup());

  Listen(kWinEventBeforePopup);
  struct Case {
    const char* name;
    std::function<void(PopupRequest&)> features;
    bool unplaced;
  };
  // The second item is true only when no feature is set: x = 0 still counts as a position, so what
  // matters is that a feature is present, not its value.
  const Case cases[] = {
      {"no features", [](PopupRequest&) {}, true},
      {"a position", [](PopupRequest& p) { p.x = 0; }, false},
      {"a size", [](PopupRequest& p) { p.height = 300; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopupRequest request = popup;
    c.features(request);
    EXPECT_TRUE(SendBeforePopup(WinEventOwner(Win()), request));
    const Json::Value items = TakeItems();
    EXPECT_EQ(items, Array({"http://h/pop", c.unplaced, kDispositionNewPopup}));
    EXPECT_TRUE(ItemsFitSchema(*FindEventSchema(WinEventSchemas(), kWinEventBeforePopup), items));
    // Each case's popup replaces the one stashed before it.
    ASSERT_TRUE(StashedPopup());
    EXPECT_EQ(StashedPopup()->url, "http://h/pop");
  }

  // An answer whose listener went leaves the popup stashed; the listener's answer takes it.
  RemoveWinListener(Win(), kWinEventBeforePopup);
  // Sent while no popup listener exists, so the stash is kept.
  Continue(kWinEventBeforePopup);
  EXPECT_TRUE(StashedPopup());
  Listen(kWinEventBeforePopup);
  Continue(kWinEventBeforePopup);
  EXPECT_FALSE(StashedPopup());
}

}  // namespace
}  // namespace duvo3
