// The contract between the two processes for a page's events: what the browser process's
// senders post from the engine's data reaches the page's listener as the arguments pages are
// promised (dpage first), and the listener's decisions on held actions come back addressed to
// the page and its window, as the answers the browser process completes them by.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/app_events.h"
#include "host/browser/recording_download_control.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/api_object.h"
#include "lib/base/text.h"
#include "windows/browser/browser_events.h"
#include "windows/browser/page_events.h"
#include "windows/browser/page_executor.h"
#include "windows/browser/page_host.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/win_host.h"
#include "windows/renderer/event_contract_fixture.h"
#include "windows/renderer/win_event_dispatcher.h"

namespace duvo3 {
namespace {

constexpr const char* kPageName = "side";
constexpr const char* kWinName = "main";

class PageEventsContract : public EventContractTest {
 protected:
  PageEventsContract() : EventContractTest("dpage", DispatchPageCallback) {}

  // Window kWinName holding page kPageName (neither with a view), both recorded.
  void SetUp() override {
    EventContractTest::SetUp();
    auto win = std::make_shared<BrowserWinHost>(kWinName, WindowOptions{}, nullptr, nullptr);
    BrowserWinObjects()[kWinName] = win;
    win->pages()[kPageName] = std::make_shared<BrowserPageHost>(kPageName, kWinName, PageOptions{}, nullptr);
    Json::Value record(Json::objectValue);
    record["name"] = kPageName;
    record["winName"] = kWinName;
    RegistryPut(kRegistryKindPage, record, kWinName);
  }

  static BrowserPageHost& Page() { return *FindPage(kWinName, kPageName); }
  static bool PageKept() { return FindPage(kWinName, kPageName) != nullptr; }
  static EventOwner Owner() { return PageEventOwner(Page()); }
  static ObjectAddress Address() { return ObjectAddress{ObjectKind::kPage, kPageName, kWinName}; }

  // A page's dpage.addListener for page `page` of window `win`: the browser process's entry
  // of this page and the page's recording listener, kept as dpage.addListener keeps it.
  void Listen(const std::string& event, const std::string& body = "",
              const std::string& page = kPageName, const std::string& win = kWinName) {
    Subscribe(Address(), {ObjectKind::kPage, ScriptObjectKey(page, win), event}, body);
  }

  PageExecutor executor_;
};

PopupRequest Link() {
  PopupRequest link;
  link.url = "http://h/t";
  link.disposition = 3;
  link.userGesture = true;
  link.frameId = "1099511627776";
  return link;
}

PopupRequest Popup() {
  PopupRequest popup;
  popup.url = "http://h/p";
  popup.disposition = 3;
  return popup;
}

CertificateError Certificate() {
  CertificateError error;
  error.url = "https://h/";
  error.code = -202;
  error.subject = "CN=s";
  error.serial = std::vector<std::uint8_t>{0x01, 0x02};
  // 2024-03-05 07:08:09 and 2025-01-02 00:00:00 UTC in the engine's microseconds since 1601.
  error.validFrom = (11644473600LL + 1709622489) * 1000000;
  error.validUntil = (11644473600LL + 1735776000) * 1000000;
  error.der = std::vector<std::uint8_t>{0x30, 0x82};
  return error;
}

TEST_F(PageEventsContract, EveryEventReachesItsListenerWithDpageAndTheSendersValuesInTheirPlaces) {
  for (const EventSchema& schema : PageEventSchemas()) Listen(schema.event);
  NavigationRequest get;
  get.method = "GET";
  get.headers = {{"A", "1"}};
  LastNavigations().Record(kSenderBrowser, get);
  NavigationRequest navigation;
  navigation.url = "http://h/b";
  navigation.mainFrame = false;
  navigation.transitionType = 1;
  navigation.redirect = true;
  navigation.frameId = "7";
  DownloadItemInfo item;
  item.id = 3;
  item.url = "http://h/r.pdf";
  item.mimeType = "application/pdf";
  item.totalBytes = 12;
  auto control = std::make_shared<RecordingControl>();

  EXPECT_TRUE(SendPageWindowClosing(Page()));
  SendPageBeforeClose(Page());
  EXPECT_TRUE(SendOpenUrlFromTab(Owner(), Link()));
  SendBeforeBrowse(Owner(), navigation);
  EXPECT_TRUE(SendPageBeforePopup(Page(), Popup()));
  SendPageAfterPopup(Page(), "http://h/p", "cef_pw_popup_1700000000000");
  SendFaviconUrlChange(Owner(), "[\"http://h/i.ico\"]");
  SendLoadEnd(Owner(), true, "http://h/f", 200);
  SendLoadError(Owner(), false, LoadError{-105, "name not resolved"}, "http://x/");
  SendAddressChange(Owner(), "http://h/a~b|c");
  SendTitleChange(Owner(), "T\xC3\xAEtle");
  SendStatusMessage(Owner(), "");
  EXPECT_TRUE(SendGetDownload(Owner(), kSenderBrowser, item, "r.pdf", control));
  EXPECT_TRUE(SendCertificateError(Owner(), Certificate(), std::make_shared<RecordingDecision>()));
  SendResourceLoadComplete(Owner(), ResourceLoad{"http://h/s.css", 1, 200, -5});
  // A listener of "OnGetDownload" holds every download: the update is told only without one.
  Listeners().Remove(Address(), kWinEventGetDownload);
  SendDownloadUpdated(Owner(), item, control);

  EXPECT_EQ(Deliver(), std::vector<bool>(PageEventSchemas().size(), true));
  const std::map<std::string, std::string> expected = {
      {kWinEventWindowClosing, R"(["dpage"])"},
      {kWinEventBeforeClose, R"(["dpage"])"},
      // The requesting frame's id stays with the host's answer, not the listener.
      {kWinEventOpenUrlFromTab, R"(["dpage",6,"http://h/t",3,true])"},
      {kWinEventBeforeBrowse, R"(["dpage",6,"http://h/b",false,1,true,false])"},
      {kWinEventBeforePopup, R"(["dpage",6,"http://h/p",true,3])"},
      {kPageEventAfterPopup, R"(["dpage",6,"http://h/p","cef_pw_popup_1700000000000"])"},
      {kWinEventFaviconUrlChange, R"(["dpage","[\"http://h/i.ico\"]"])"},
      // The browser id goes after the URL for a load end, right after the page for an error.
      {kWinEventLoadEnd, R"(["dpage",true,"http://h/f",6,200])"},
      {kWinEventLoadError, R"(["dpage",6,false,-105,"http://x/","name not resolved"])"},
      {kWinEventAddressChange, R"(["dpage","http://h/a~b|c"])"},
      {kWinEventTitleChange, "[\"dpage\",\"T\xC3\xAEtle\"]"},
      {kWinEventStatusMessage, R"(["dpage",""])"},
      // Without a POST body the ninth argument is the empty text.
      {kWinEventGetDownload, R"(["dpage","http://h/r.pdf","r.pdf","application/pdf",12,"GET","A: 1\r","",""])"},
      {kWinEventCertificateError,
       R"(["dpage",6,"https://h/",-202,{"Subject":"CN=s","Issuer":"","Serial":"AQI=",)"
       R"("ValidStart":"March 5, 2024 07:08:09","ValidExpiry":"January 2, 2025 00:00:00",)"
       R"("DEREncoded":"MII=","PEMEncoded":""}])"},
      {kWinEventResourceLoadComplete, R"(["dpage","http://h/s.css",1,200,-5])"},
  };
  for (const auto& [event, arguments] : expected) {
    EXPECT_EQ(Text("calls['" + event + "']"), arguments) << event;
  }
  // The download record travels as JSON text and arrives as an object.
  const std::string updated = Text(std::string("calls['") + kWinEventDownloadUpdated + "']");
  EXPECT_EQ(updated.rfind("[\"dpage\",{", 0), 0u) << updated;
  EXPECT_NE(updated.find("\"id\":3"), std::string::npos) << updated;
  EXPECT_EQ(expected.size() + 1, PageEventSchemas().size()) << "an event without a contract case";
  // dpage is the page's, of its window, for every event.
  EXPECT_EQ(objects_, std::vector<ObjectAddress>(PageEventSchemas().size(), Address()));
  EXPECT_TRUE(logged_.empty());
  // The page's closing is its listener's: the page stays.
  EXPECT_TRUE(PageKept());
}

TEST_F(PageEventsContract, HeldActionsAreAnsweredToThePageAndItsWindowAndCompletedAsTheResultSays) {
  struct Case {
    const char* event;
    const char* listenerBody;
    const char* answer;  // JSON text of the answer's items from [4]; "" for no answer
    HeldState after;
  };
  constexpr const char* kPopup = kWinEventBeforePopup;
  constexpr const char* kOpen = kWinEventOpenUrlFromTab;
  constexpr const char* kCert = kWinEventCertificateError;
  constexpr const char* kClosing = kWinEventWindowClosing;
  constexpr const char* kAfterPopup = kPageEventAfterPopup;
  const HeldState kNothingHeld{true, false, {}};
  const HeldState kPopupHeld{true, true, {}};
  const HeldState kAllowed{true, false, {"allow https://h/"}};
  const HeldState kRefused{true, false, {"refuse"}};
  const std::vector<Case> cases = {
      // Only the boolean false lets a popup be made or a link's navigation go on; the answer
      // makes the held popup, which leaves the stash.
      {kPopup, "return false;", "[]", kNothingHeld},
      {kPopup, "return 0;", "", kPopupHeld},
      {kPopup, "", "", kPopupHeld},
      {kPopup, "throw new Error('no');", "", kPopupHeld},
      // The link's answer carries the URL and the frame id item.
      {kOpen, "return false;", R"(["http://h/t","1099511627776"])", kNothingHeld},
      {kOpen, "return 'false';", "", kNothingHeld},
      {kOpen, "", "", kNothingHeld},
      // A certificate error is always answered; only true and "true" allow the request.
      {kCert, "return true;", R"(["https://h/",true])", kAllowed},
      {kCert, "return 'true';", R"(["https://h/",true])", kAllowed},
      {kCert, "return 1;", R"(["https://h/",false])", kRefused},
      {kCert, "return 'yes';", R"(["https://h/",false])", kRefused},
      {kCert, "", R"(["https://h/",false])", kRefused},
      {kCert, "throw new Error('no');", R"(["https://h/",false])", kRefused},
      // The events that hold nothing are never answered.
      {kClosing, "return false;", "", kNothingHeld},
      {kAfterPopup, "return false;", "", kNothingHeld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.listenerBody);
    TearDown();
    SetUp();
    Listen(c.event, c.listenerBody);
    auto decision = std::make_shared<RecordingDecision>();
    const std::map<std::string, std::function<void()>> raise = {
        {kPopup, [] { EXPECT_TRUE(SendPageBeforePopup(Page(), Popup())); }},
        {kOpen, [] { EXPECT_TRUE(SendOpenUrlFromTab(Owner(), Link())); }},
        {kCert, [&] { EXPECT_TRUE(SendCertificateError(Owner(), Certificate(), decision)); }},
        {kClosing, [] { EXPECT_TRUE(SendPageWindowClosing(Page())); }},
        {kAfterPopup, [] { SendPageAfterPopup(Page(), "http://h/p", "n"); }},
    };
    raise.at(c.event)();
    EXPECT_EQ(Deliver(), std::vector<bool>{true});
    ExpectAnswer(c.event, R"(["page",false,"side","main"])", c.answer);
    Complete(executor_);
    EXPECT_EQ((HeldState{PageKept(), StashedPopup().has_value(), decision->calls}), c.after);
    EXPECT_TRUE(PostedSinceDelivery().empty());
  }
}

// A page's listener is its window's page's: a page of the same name in another window, the
// window itself and the window's own events reach no page listener.
TEST_F(PageEventsContract, OnlyThisPageOfThisWindowsListenerIsCalled) {
  Listen(kWinEventTitleChange, "", kPageName, "second");
  listeners_.Set({ObjectKind::kWin, kWinName, kWinEventTitleChange}, Evaluate("(function() { calls.win = 1; })"));
  SendTitleChange(Owner(), "t");
  EXPECT_EQ(Deliver(), std::vector<bool>{false});
  // No sender posts a window's own events for a page; a message that names one anyway calls
  // no page listener.
  Listen(kWinEventCloseQuery, "return false;");
  Listen(kWinEventClose);
  ObjectMessage query = ObjectMessage::ForPage(CallbackMessageName(kWinEventCloseQuery), false, kPageName, kWinName);
  ObjectMessage close = ObjectMessage::ForPage(CallbackMessageName(kWinEventClose), false, kPageName, kWinName);
  EXPECT_FALSE(DispatchPageCallback(kListenerBrowser, query, environment_));
  EXPECT_FALSE(DispatchPageCallback(kListenerBrowser, close, environment_));
  EXPECT_EQ(Text("JSON.stringify(calls)"), "{}");
  EXPECT_TRUE(answers_.empty());
}

}  // namespace
}  // namespace duvo3
