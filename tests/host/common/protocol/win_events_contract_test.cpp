// The contract between the two processes for a window's events: what the browser process's
// senders post from the engine's data reaches the window's listener as the arguments the
// window's pages are promised, and the listener's decisions on held actions come back as the
// answers the browser process completes them by.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/app_events.h"
#include "host/browser/recording_download_control.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/text.h"
#include "windows/browser/browser_events.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/win_events.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"
#include "windows/renderer/event_contract_fixture.h"
#include "windows/renderer/win_event_dispatcher.h"

namespace duvo3 {
namespace {

constexpr const char* kWinName = "main";

class WinEventsContract : public EventContractTest {
 protected:
  WinEventsContract() : EventContractTest("dwin", DispatchWinCallback) {}

  void SetUp() override {
    EventContractTest::SetUp();
    BrowserWinObjects()[kWinName] = std::make_shared<BrowserWinHost>(kWinName, WindowOptions{}, nullptr, nullptr);
    Json::Value record(Json::objectValue);
    record["name"] = kWinName;
    RegistryPut(kRegistryKindWin, record);
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      EXPECT_EQ(address.kind, ObjectKind::kWin);
      EXPECT_EQ(address.name, kWinName);
      return Evaluate("'dwin'", context);
    };
  }

  static BrowserWinHost& Win() { return *FindWin(kWinName); }
  static bool WinOpen() { return FindWin(kWinName) != nullptr; }
  static EventOwner Owner() { return WinEventOwner(Win()); }

  // A page's dwin.addListener: the browser process's entry and the page's recording listener.
  void Listen(const std::string& event, const std::string& body = "") {
    Subscribe(WinObjectAddress(kWinName), {ObjectKind::kWin, kWinName, event}, body);
  }

  WinExecutor executor_;
};

NavigationRequest Navigation() {
  NavigationRequest navigation;
  navigation.url = "http://h/b";
  navigation.mainFrame = false;
  navigation.transitionType = 1;
  navigation.redirect = true;
  navigation.userGesture = false;
  navigation.frameId = "7";
  return navigation;
}

PopupRequest Link(const std::string& frameId) {
  PopupRequest link;
  link.url = "http://h/t";
  link.disposition = 3;
  link.userGesture = true;
  link.frameId = frameId;
  return link;
}

PopupRequest Popup(int disposition) {
  PopupRequest popup;
  popup.url = "http://h/p";
  popup.disposition = disposition;
  return popup;
}

CertificateError Certificate() {
  CertificateError error;
  error.url = "https://h/";
  error.code = -202;
  error.subject = "CN=s";
  error.issuer = "CN=i";
  error.serial = std::vector<std::uint8_t>{0x01, 0x02};
  // 2024-03-05 07:08:09 UTC in the engine's microseconds since 1601.
  error.validFrom = (11644473600LL + 1709622489) * 1000000;
  error.der = std::vector<std::uint8_t>{0x30, 0x82};
  error.pem = std::vector<std::uint8_t>{'-', '-', '-', '-', '-'};
  return error;
}

TEST_F(WinEventsContract, EveryEventReachesItsListenerWithTheSendersValuesInTheirPlaces) {
  for (const EventSchema& schema : WinEventSchemas()) Listen(schema.event);
  NavigationRequest post;
  post.method = "POST";
  post.headers = {{"A", "1"}};
  post.postData = "q=1";
  LastNavigations().Record(kSenderBrowser, post);
  DownloadItemInfo item;
  item.id = 3;
  item.url = "http://h/r.pdf";
  item.mimeType = "application/pdf";
  item.totalBytes = 1234;
  auto control = std::make_shared<RecordingControl>();

  SendWinCloseQuery(Win());
  EXPECT_TRUE(SendWinWindowClosing(Win()));
  SendWinBeforeClose(Win());
  EXPECT_TRUE(SendOpenUrlFromTab(Owner(), Link("42")));
  SendBeforeBrowse(Owner(), Navigation());
  EXPECT_TRUE(SendWinBeforePopup(Win(), Popup(3)));
  SendFaviconUrlChange(Owner(), "[\"http://h/i.ico\"]");
  SendLoadEnd(Owner(), false, "http://h/f", 404);
  SendLoadError(Owner(), true, LoadError{-105, "name not resolved"}, "http://x/");
  SendAddressChange(Owner(), "http://h/a");
  SendTitleChange(Owner(), "T\xC3\xAEtle");
  SendStatusMessage(Owner(), "");
  EXPECT_TRUE(SendGetDownload(Owner(), kSenderBrowser, item, "r.pdf", control));
  EXPECT_TRUE(SendCertificateError(Owner(), Certificate(), std::make_shared<RecordingDecision>()));
  SendResourceLoadComplete(Owner(), ResourceLoad{"http://h/s.css", 1, 200, -5});
  // A listener of "OnGetDownload" holds every download: the update is told only without one.
  Listeners().Remove(WinObjectAddress(kWinName), kWinEventGetDownload);
  SendDownloadUpdated(Owner(), item, control);

  EXPECT_EQ(Deliver(), std::vector<bool>(WinEventSchemas().size(), true));
  const std::map<std::string, std::string> expected = {
      {kWinEventCloseQuery, R"(["dwin"])"},
      {kWinEventWindowClosing, R"(["dwin"])"},
      {kWinEventBeforeClose, R"(["dwin"])"},
      {kWinEventClose, R"(["dwin"])"},
      // The requesting frame's id stays with the host's answer, not the listener.
      {kWinEventOpenUrlFromTab, R"(["dwin",6,"http://h/t",3,true])"},
      {kWinEventBeforeBrowse, R"(["dwin",6,"http://h/b",false,1,true,false])"},
      {kWinEventBeforePopup, R"(["dwin",6,"http://h/p",true,3])"},
      {kWinEventFaviconUrlChange, R"(["dwin","[\"http://h/i.ico\"]"])"},
      // The browser id goes after the URL for a load end, right after the window for an error.
      {kWinEventLoadEnd, R"(["dwin",false,"http://h/f",6,404])"},
      {kWinEventLoadError, R"(["dwin",6,true,-105,"http://x/","name not resolved"])"},
      {kWinEventAddressChange, R"(["dwin","http://h/a"])"},
      {kWinEventTitleChange, "[\"dwin\",\"T\xC3\xAEtle\"]"},
      {kWinEventStatusMessage, R"(["dwin",""])"},
      {kWinEventGetDownload,
       R"(["dwin","http://h/r.pdf","r.pdf","application/pdf",1234,"POST","A: 1\r","","q=1"])"},
      // The certificate's seven texts arrive as one object after the URL and the code; what
      // the certificate does not tell is empty.
      {kWinEventCertificateError,
       R"(["dwin",6,"https://h/",-202,{"Subject":"CN=s","Issuer":"CN=i","Serial":"AQI=",)"
       R"("ValidStart":"March 5, 2024 07:08:09","ValidExpiry":"","DEREncoded":"MII=",)"
       R"("PEMEncoded":"LS0tLS0="}])"},
      {kWinEventResourceLoadComplete, R"(["dwin","http://h/s.css",1,200,-5])"},
  };
  for (const auto& [event, arguments] : expected) {
    EXPECT_EQ(Text("calls['" + event + "']"), arguments) << event;
  }
  // The download record travels as JSON text and arrives as an object.
  const std::string updated = Text(std::string("calls['") + kWinEventDownloadUpdated + "']");
  EXPECT_EQ(updated.rfind("[\"dwin\",{", 0), 0u) << updated;
  EXPECT_NE(updated.find("\"id\":3"), std::string::npos) << updated;
  EXPECT_NE(updated.find("\"url\":\"http://h/r.pdf\""), std::string::npos) << updated;
  EXPECT_EQ(expected.size() + 1, WinEventSchemas().size()) << "an event without a contract case";
  EXPECT_TRUE(logged_.empty());
}

TEST_F(WinEventsContract, TheFourHeldActionsAreAnsweredAndCompletedOnlyAsTheirListenersResultSays) {
  struct Case {
    const char* event;
    const char* listenerBody;
    const char* answer;  // JSON text of the answer's items from [3]; "" for no answer
    HeldState after;
    HostAnswerRoute route = HostAnswerRoute::kPost;
  };
  constexpr const char* kQuery = kWinEventCloseQuery;
  constexpr const char* kPopup = kWinEventBeforePopup;
  constexpr const char* kOpen = kWinEventOpenUrlFromTab;
  constexpr const char* kCert = kWinEventCertificateError;
  const HeldState kClosed{false, false, {}};
  const HeldState kOpenWin{true, false, {}};
  const HeldState kPopupHeld{true, true, {}};
  const HeldState kAllowed{true, false, {"allow https://h/"}};
  const HeldState kRefused{true, false, {"refuse"}};
  const HostAnswerRoute kSend = HostAnswerRoute::kSend;
  const std::vector<Case> cases = {
      // Only the boolean false gives up a close, a popup or a link's navigation.
      {kQuery, "return false;", "[]", kClosed},
      {kQuery, "return 0;", "", kOpenWin},
      {kQuery, "return 'false';", "", kOpenWin},
      {kQuery, "", "", kOpenWin},
      {kQuery, "return true;", "", kOpenWin},
      {kQuery, "throw new Error('no');", "", kOpenWin},
      // The answer makes the held popup, which leaves the stash.
      {kPopup, "return false;", "[]", kOpenWin},
      {kPopup, "return 0;", "", kPopupHeld},
      {kPopup, "return 'false';", "", kPopupHeld},
      {kPopup, "", "", kPopupHeld},
      {kPopup, "throw new Error('no');", "", kPopupHeld},
      // The link's answer carries the URL and the frame id item as the sender gave them.
      {kOpen, "return false;", R"(["http://h/t","1099511627776"])", kOpenWin, kSend},
      {kOpen, "return 0;", "", kOpenWin},
      {kOpen, "return 'false';", "", kOpenWin},
      {kOpen, "", "", kOpenWin},
      {kOpen, "throw new Error('no');", "", kOpenWin},
      // A certificate error is always answered; only true and "true" allow the request.
      {kCert, "return true;", R"(["https://h/",true])", kAllowed},
      {kCert, "return 'true';", R"(["https://h/",true])", kAllowed},
      {kCert, "return 1;", R"(["https://h/",false])", kRefused},
      {kCert, "return 'false';", R"(["https://h/",false])", kRefused},
      {kCert, "return false;", R"(["https://h/",false])", kRefused},
      {kCert, "", R"(["https://h/",false])", kRefused},
      {kCert, "throw new Error('no');", R"(["https://h/",false])", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.listenerBody);
    TearDown();
    SetUp();
    Listen(c.event, c.listenerBody);
    auto decision = std::make_shared<RecordingDecision>();
    const std::map<std::string, std::function<void()>> raise = {
        {kQuery, [] { SendWinCloseQuery(Win()); }},
        {kPopup, [] { EXPECT_TRUE(SendWinBeforePopup(Win(), Popup(kDispositionNewPopup))); }},
        {kOpen, [] { EXPECT_TRUE(SendOpenUrlFromTab(Owner(), Link("1099511627776"))); }},
        {kCert, [&] { EXPECT_TRUE(SendCertificateError(Owner(), Certificate(), decision)); }},
    };
    raise.at(c.event)();
    EXPECT_EQ(Deliver(), std::vector<bool>{true});
    // A throwing listener is reported and breaks nothing else.
    EXPECT_EQ(logged_.size(), std::string(c.listenerBody).rfind("throw", 0) == 0 ? 1u : 0u);
    ExpectAnswer(c.event, R"(["win",false,"main"])", c.answer);
    if (answers_.size() == 1u) {
      EXPECT_EQ(answers_[0].route, c.route);
    }
    Complete(executor_);
    EXPECT_EQ((HeldState{WinOpen(), StashedPopup().has_value(), decision->calls}), c.after);
    // Nothing else was told: a close by the answer has no "OnWindowClosing" listener to ask.
    EXPECT_TRUE(PostedSinceDelivery().empty());
  }
}

TEST_F(WinEventsContract, EventsThatHoldNothingAreNeverAnswered) {
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {kWinEventWindowClosing, [] { EXPECT_TRUE(SendWinWindowClosing(Win())); }},
      {kWinEventBeforeBrowse, [] { SendBeforeBrowse(Owner(), Navigation()); }},
      {kWinEventTitleChange, [] { SendTitleChange(Owner(), "t"); }},
      {kWinEventGetDownload,
       [] { EXPECT_TRUE(SendGetDownload(Owner(), kSenderBrowser, DownloadItemInfo{}, "f", nullptr)); }},
  };
  for (const auto& [event, raise] : cases) {
    SCOPED_TRACE(event);
    Listen(event, "return false;");
    raise();
    EXPECT_EQ(Deliver(), std::vector<bool>{true});
  }
  EXPECT_TRUE(answers_.empty());
  // The held close stays the listener's.
  EXPECT_TRUE(WinOpen());
}

TEST_F(WinEventsContract, AnEventWithoutThisWindowsListenerCallsAndSendsNothing) {
  // The browser process holds the window's subscriptions; the page has no function for them,
  // only listeners of another window, of the application and of another event.
  for (const char* event : {kWinEventTitleChange, kWinEventCloseQuery}) {
    Listeners().Set(WinObjectAddress(kWinName), event, kListenerBrowser, kListenerFrame);
  }
  SendTitleChange(Owner(), "t");
  EXPECT_EQ(Deliver(), std::vector<bool>{false});
  listeners_.Set({ObjectKind::kWin, "other", kWinEventTitleChange},
                 Evaluate("(function() { calls.x = 1; })"));
  listeners_.Set({ObjectKind::kApp, kWinName, kWinEventTitleChange},
                 Evaluate("(function() { calls.x = 2; })"));
  listeners_.Set({ObjectKind::kWin, kWinName, kWinEventAddressChange},
                 Evaluate("(function() { calls.x = 3; })"));
  SendTitleChange(Owner(), "t");
  EXPECT_EQ(Deliver(), std::vector<bool>{false});
  // A query without a listener here is not answered: the window stays as the host holds it.
  SendWinCloseQuery(Win());
  EXPECT_EQ(Deliver(), std::vector<bool>{false});
  EXPECT_EQ(Text("JSON.stringify(calls)"), "{}");
  EXPECT_TRUE(answers_.empty());
  EXPECT_TRUE(WinOpen());
}

}  // namespace
}  // namespace duvo3
