// The contract between the two processes for a page's events: the items a sender posts, as the
// browser process's event sender checks them against PageEventSchemas, reach the page's
// listener as the arguments pages are promised (dpage first), and the listener's decisions on
// held actions come back addressed to the page and its window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/api_object.h"
#include "lib/base/text.h"
#include "windows/renderer/event_contract_fixture.h"
#include "windows/renderer/win_event_dispatcher.h"

namespace duvo3 {
namespace {

constexpr int kListenerBrowser = 6;  // the browser id in the expected arguments below
constexpr const char* kPageName = "side";
constexpr const char* kWinName = "main";

class PageEventsContract : public EventContractTest {
 protected:
  PageEventsContract() : EventContractTest("dpage") {}

  // A recording listener of page `page` of window `win`, kept as dpage.addListener keeps it.
  void Listen(const std::string& event, const std::string& body = "",
              const std::string& page = kPageName, const std::string& win = kWinName) {
    listeners_.Set({ObjectKind::kPage, ScriptObjectKey(page, win), event}, RecordingListener(event, body));
  }

  // The message a sender posts: the items must be what the browser process lets through.
  static ObjectMessage Posted(const std::string& event, const std::string& itemsText) {
    const Json::Value items = ParseJsonText(itemsText);
    const EventSchema* schema = FindEventSchema(PageEventSchemas(), event);
    EXPECT_NE(schema, nullptr) << event;
    if (schema != nullptr) {
      EXPECT_TRUE(ItemsFitSchema(*schema, items)) << event << " " << itemsText;
    }
    ObjectMessage message = ObjectMessage::ForPage(CallbackMessageName(event), false, kPageName, kWinName);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  bool Deliver(const ObjectMessage& message) {
    return DispatchPageCallback(kListenerBrowser, message, environment_);
  }
};

TEST_F(PageEventsContract, EveryEventReachesItsListenerWithDpageAndTheItemsInTheirPlaces) {
  struct Case {
    const char* event;
    const char* items;     // JSON text of what the sender posts from [4]
    const char* expected;  // JSON text of the listener's arguments
  };
  const std::vector<Case> cases = {
      {kWinEventWindowClosing, "[]", R"(["dpage"])"},
      {kWinEventBeforeClose, "[]", R"(["dpage"])"},
      // The requesting frame's id stays with the host's answer, not the listener.
      {kWinEventOpenUrlFromTab, R"(["http://h/t",3,true,"42"])", R"(["dpage",6,"http://h/t",3,true])"},
      {kWinEventBeforeBrowse, R"(["http://h/b",false,1,true,false,"7"])",
       R"(["dpage",6,"http://h/b",false,1,true,false])"},
      {kWinEventBeforePopup, R"(["http://h/p",true,3])", R"(["dpage",6,"http://h/p",true,3])"},
      {kPageEventAfterPopup, R"(["http://h/p","cef_pw_popup_1700000000000"])",
       R"(["dpage",6,"http://h/p","cef_pw_popup_1700000000000"])"},
      {kWinEventFaviconUrlChange, R"(["[\"http://h/i.ico\"]"])", R"(["dpage","[\"http://h/i.ico\"]"])"},
      // The browser id goes after the URL for a load end, right after the page for an error.
      {kWinEventLoadEnd, R"([true,"http://h/f",200])", R"(["dpage",true,"http://h/f",6,200])"},
      {kWinEventLoadError, R"([false,-105,"http://x/","name not resolved"])",
       R"(["dpage",6,false,-105,"http://x/","name not resolved"])"},
      {kWinEventAddressChange, R"(["http://h/a~b|c"])", R"(["dpage","http://h/a~b|c"])"},
      {kWinEventTitleChange, "[\"T\xC3\xAEtle\"]", "[\"dpage\",\"T\xC3\xAEtle\"]"},
      {kWinEventStatusMessage, R"([""])", R"(["dpage",""])"},
      // Without a POST body the ninth argument is the empty text.
      {kWinEventGetDownload, R"(["http://h/r.pdf","r.pdf","application/pdf",12,"GET","A: 1\r","",""])",
       R"(["dpage","http://h/r.pdf","r.pdf","application/pdf",12,"GET","A: 1\r","",""])"},
      {kWinEventDownloadUpdated, R"(["{\"id\":3,\"state\":1}"])", R"(["dpage",{"id":3,"state":1}])"},
      {kWinEventCertificateError,
       R"(["https://h/",-202,"CN=s","","01:02","from","until","MIIB","-----BEGIN"])",
       R"(["dpage",6,"https://h/",-202,{"Subject":"CN=s","Issuer":"","Serial":"01:02",)"
       R"("ValidStart":"from","ValidExpiry":"until","DEREncoded":"MIIB","PEMEncoded":"-----BEGIN"}])"},
      {kWinEventResourceLoadComplete, R"(["http://h/s.css",1,200,-5])",
       R"(["dpage","http://h/s.css",1,200,-5])"},
  };
  ASSERT_EQ(cases.size(), PageEventSchemas().size()) << "an event without a contract case";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    objects_.clear();
    Listen(c.event);
    EXPECT_TRUE(Deliver(Posted(c.event, c.items)));
    EXPECT_EQ(Text(std::string("calls['") + c.event + "']"), c.expected);
    // dpage is the page's, of its window.
    ASSERT_EQ(objects_.size(), 1u);
    EXPECT_EQ(objects_[0], (ObjectAddress{ObjectKind::kPage, kPageName, kWinName}));
  }
  EXPECT_TRUE(logged_.empty());
}

TEST_F(PageEventsContract, HeldActionsAreAnsweredToThePageAndItsWindowAsTheResultSays) {
  struct Case {
    const char* event;
    const char* items;
    const char* listenerBody;
    const char* answer;  // JSON text of the answer's items from [4]; "" for no answer
  };
  constexpr const char* kPopup = kWinEventBeforePopup;
  constexpr const char* kOpen = kWinEventOpenUrlFromTab;
  constexpr const char* kCert = kWinEventCertificateError;
  constexpr const char* kPopupItems = R"(["http://h/p",false,3])";
  constexpr const char* kOpenItems = R"(["http://h/t",4,true,"1099511627776"])";
  constexpr const char* kCertItems = R"(["https://h/",-202,"","","","","","",""])";
  const std::vector<Case> cases = {
      // Only the boolean false lets a popup be made or a link's navigation go on.
      {kPopup, kPopupItems, "return false;", "[]"},
      {kPopup, kPopupItems, "return 0;", ""},
      {kPopup, kPopupItems, "", ""},
      {kPopup, kPopupItems, "throw new Error('no');", ""},
      // The link's answer carries the URL and the frame id item.
      {kOpen, kOpenItems, "return false;", R"(["http://h/t","1099511627776"])"},
      {kOpen, kOpenItems, "return 'false';", ""},
      {kOpen, kOpenItems, "", ""},
      // A certificate error is always answered; only true and "true" allow the request.
      {kCert, kCertItems, "return true;", R"(["https://h/",true])"},
      {kCert, kCertItems, "return 'true';", R"(["https://h/",true])"},
      {kCert, kCertItems, "return 1;", R"(["https://h/",false])"},
      {kCert, kCertItems, "return 'yes';", R"(["https://h/",false])"},
      {kCert, kCertItems, "", R"(["https://h/",false])"},
      {kCert, kCertItems, "throw new Error('no');", R"(["https://h/",false])"},
      // The events that hold nothing are never answered.
      {kWinEventWindowClosing, "[]", "return false;", ""},
      {kPageEventAfterPopup, R"(["http://h/p","n"])", "return false;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.listenerBody);
    answers_.clear();
    Listen(c.event, c.listenerBody);
    EXPECT_TRUE(Deliver(Posted(c.event, c.items)));
    if (std::string(c.answer).empty()) {
      EXPECT_TRUE(answers_.empty());
      continue;
    }
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_EQ(answers_[0].browserId, kListenerBrowser);
    EXPECT_EQ(answers_[0].message.name, ContinueMessageName(c.event));
    EXPECT_FALSE(answers_[0].message.Waits());
    Json::Value expected = ParseJsonText(R"(["page",false,"side","main"])");
    for (const Json::Value& item : ParseJsonText(c.answer)) expected.append(item);
    EXPECT_EQ(answers_[0].message.arguments, expected);
  }
}

// A page's listener is its window's page's: a page of the same name in another window, the
// window itself and the window's own events reach no page listener.
TEST_F(PageEventsContract, OnlyThisPageOfThisWindowsListenerIsCalled) {
  Listen(kWinEventTitleChange, "", kPageName, "second");
  listeners_.Set({ObjectKind::kWin, kWinName, kWinEventTitleChange}, Evaluate("(function() { calls.win = 1; })"));
  EXPECT_FALSE(Deliver(Posted(kWinEventTitleChange, R"(["t"])")));
  Listen(kWinEventCloseQuery, "return false;");
  Listen("OnClose");
  ObjectMessage query = ObjectMessage::ForPage(CallbackMessageName(kWinEventCloseQuery), false, kPageName, kWinName);
  ObjectMessage close = ObjectMessage::ForPage(CallbackMessageName("OnClose"), false, kPageName, kWinName);
  EXPECT_FALSE(Deliver(query));
  EXPECT_FALSE(Deliver(close));
  EXPECT_EQ(Text("JSON.stringify(calls)"), "{}");
  EXPECT_TRUE(answers_.empty());
}

}  // namespace
}  // namespace duvo3
