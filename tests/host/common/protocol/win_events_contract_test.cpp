// The contract between the two processes for a window's events: the items a sender posts, as
// the browser process's event sender checks them against WinEventSchemas, reach the window's
// listener as the arguments the window's pages are promised, and the listener's decisions on
// held actions come back as the answers the browser process completes them by.
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/protocol/win_protocol.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "windows/renderer/event_contract_fixture.h"
#include "windows/renderer/win_event_dispatcher.h"

namespace duvo3 {
namespace {

constexpr int kListenerBrowser = 6;  // the browser id in the expected arguments below
constexpr const char* kWinName = "main";

class WinEventsContract : public EventContractTest {
 protected:
  WinEventsContract() : EventContractTest("dwin") {}

  void SetUp() override {
    EventContractTest::SetUp();
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      EXPECT_EQ(address.kind, ObjectKind::kWin);
      EXPECT_EQ(address.name, kWinName);
      return Evaluate("'dwin'", context);
    };
  }

  // A listener of the window that records its arguments (and whether `this` was set) and
  // then runs `body`.
  void Listen(const std::string& event, const std::string& body = "") {
    listeners_.Set({ObjectKind::kWin, kWinName, event}, RecordingListener(event, body));
  }

  // The message a sender posts: the items must be what the browser process lets through.
  static ObjectMessage Posted(const std::string& event, const Json::Value& items) {
    const EventSchema* schema = FindEventSchema(WinEventSchemas(), event);
    EXPECT_NE(schema, nullptr) << event;
    if (schema != nullptr) {
      EXPECT_TRUE(ItemsFitSchema(*schema, items)) << event << " " << JsonToText(items);
    }
    ObjectMessage message = ObjectMessage::ForWin(CallbackMessageName(event), false, kWinName);
    for (const Json::Value& item : items) message.Add(item);
    return message;
  }

  bool Deliver(const ObjectMessage& message) {
    return DispatchWinCallback(kListenerBrowser, message, environment_);
  }

};

TEST_F(WinEventsContract, EveryEventReachesItsListenerWithTheSendersItemsInTheirPlaces) {
  struct Case {
    const char* event;
    const char* items;     // JSON text of what the sender posts from [3]
    const char* expected;  // JSON text of the listener's arguments
  };
  const std::vector<Case> cases = {
      {kWinEventCloseQuery, "[]", R"(["dwin"])"},
      {kWinEventWindowClosing, "[]", R"(["dwin"])"},
      {kWinEventBeforeClose, "[]", R"(["dwin"])"},
      {kWinEventClose, "[]", R"(["dwin"])"},
      // The requesting frame's id stays with the host's answer, not the listener.
      {kWinEventOpenUrlFromTab, R"(["http://h/t",3,true,"42"])", R"(["dwin",6,"http://h/t",3,true])"},
      {kWinEventBeforeBrowse, R"(["http://h/b",false,1,true,false,"7"])",
       R"(["dwin",6,"http://h/b",false,1,true,false])"},
      {kWinEventBeforePopup, R"(["http://h/p",true,3])", R"(["dwin",6,"http://h/p",true,3])"},
      {kWinEventFaviconUrlChange, R"(["[\"http://h/i.ico\"]"])", R"(["dwin","[\"http://h/i.ico\"]"])"},
      // The browser id goes after the URL for a load end, right after the window for an error.
      {kWinEventLoadEnd, R"([false,"http://h/f",404])", R"(["dwin",false,"http://h/f",6,404])"},
      {kWinEventLoadError, R"([true,-105,"http://x/","name not resolved"])",
       R"(["dwin",6,true,-105,"http://x/","name not resolved"])"},
      {kWinEventAddressChange, R"(["http://h/a"])", R"(["dwin","http://h/a"])"},
      {kWinEventTitleChange, "[\"T\xC3\xAEtle\"]", "[\"dwin\",\"T\xC3\xAEtle\"]"},
      {kWinEventStatusMessage, R"([""])", R"(["dwin",""])"},
      {kWinEventGetDownload, R"(["http://h/r.pdf","r.pdf","application/pdf",1234,"POST","A: 1\r","","q=1"])",
       R"(["dwin","http://h/r.pdf","r.pdf","application/pdf",1234,"POST","A: 1\r","","q=1"])"},
      {kWinEventDownloadUpdated, R"(["{\"id\":3,\"state\":1,\"url\":\"http://h/r\"}"])",
       R"(["dwin",{"id":3,"state":1,"url":"http://h/r"}])"},
      // The certificate's seven texts arrive as one object after the URL and the code.
      {kWinEventCertificateError,
       R"(["https://h/",-202,"CN=s","CN=i","01:02","from","until","MIIB","-----BEGIN"])",
       R"(["dwin",6,"https://h/",-202,{"Subject":"CN=s","Issuer":"CN=i","Serial":"01:02",)"
       R"("ValidStart":"from","ValidExpiry":"until","DEREncoded":"MIIB","PEMEncoded":"-----BEGIN"}])"},
      {kWinEventResourceLoadComplete, R"(["http://h/s.css",1,200,-5])",
       R"(["dwin","http://h/s.css",1,200,-5])"},
  };
  ASSERT_EQ(cases.size(), WinEventSchemas().size()) << "an event without a contract case";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Listen(c.event);
    EXPECT_TRUE(Deliver(Posted(c.event, ParseJsonText(c.items))));
    EXPECT_EQ(Text(std::string("calls['") + c.event + "']"), c.expected);
  }
  EXPECT_TRUE(logged_.empty());
}

TEST_F(WinEventsContract, TheFourHeldActionsAreAnsweredOnlyAsTheirListenersResultSays) {
  struct Case {
    const char* event;
    const char* items;
    const char* listenerBody;
    const char* answer;  // JSON text of the answer's items from [3]; "" for no answer
    HostAnswerRoute route = HostAnswerRoute::kPost;
  };
  constexpr const char* kQuery = kWinEventCloseQuery;
  constexpr const char* kPopup = kWinEventBeforePopup;
  constexpr const char* kOpen = kWinEventOpenUrlFromTab;
  constexpr const char* kCert = kWinEventCertificateError;
  constexpr const char* kPopupItems = R"(["http://h/p",false,3])";
  constexpr const char* kOpenItems = R"(["http://h/t",4,true,"1099511627776"])";
  constexpr const char* kCertItems = R"(["https://h/",-202,"","","","","","",""])";
  const HostAnswerRoute kSend = HostAnswerRoute::kSend;
  const std::vector<Case> cases = {
      // Only the boolean false gives up a close, a popup or a link's navigation.
      {kQuery, "[]", "return false;", "[]"},
      {kQuery, "[]", "return 0;", ""},
      {kQuery, "[]", "return 'false';", ""},
      {kQuery, "[]", "", ""},
      {kQuery, "[]", "return true;", ""},
      {kQuery, "[]", "throw new Error('no');", ""},
      {kPopup, kPopupItems, "return false;", "[]"},
      {kPopup, kPopupItems, "return 0;", ""},
      {kPopup, kPopupItems, "return 'false';", ""},
      {kPopup, kPopupItems, "", ""},
      {kPopup, kPopupItems, "throw new Error('no');", ""},
      // The link's answer carries the URL and the frame id item as the sender gave them.
      {kOpen, kOpenItems, "return false;", R"(["http://h/t","1099511627776"])", kSend},
      {kOpen, kOpenItems, "return 0;", ""},
      {kOpen, kOpenItems, "return 'false';", ""},
      {kOpen, kOpenItems, "", ""},
      {kOpen, kOpenItems, "throw new Error('no');", ""},
      // A certificate error is always answered; only true and "true" allow the request.
      {kCert, kCertItems, "return true;", R"(["https://h/",true])"},
      {kCert, kCertItems, "return 'true';", R"(["https://h/",true])"},
      {kCert, kCertItems, "return 1;", R"(["https://h/",false])"},
      {kCert, kCertItems, "return 'false';", R"(["https://h/",false])"},
      {kCert, kCertItems, "return false;", R"(["https://h/",false])"},
      {kCert, kCertItems, "", R"(["https://h/",false])"},
      {kCert, kCertItems, "throw new Error('no');", R"(["https://h/",false])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + c.listenerBody);
    answers_.clear();
    logged_.clear();
    Listen(c.event, c.listenerBody);
    EXPECT_TRUE(Deliver(Posted(c.event, ParseJsonText(c.items))));
    // A throwing listener is reported and breaks nothing else.
    EXPECT_EQ(logged_.size(), std::string(c.listenerBody).rfind("throw", 0) == 0 ? 1u : 0u);
    if (std::string(c.answer).empty()) {
      EXPECT_TRUE(answers_.empty());
      continue;
    }
    ASSERT_EQ(answers_.size(), 1u);
    const Answer& answer = answers_[0];
    EXPECT_EQ(answer.browserId, kListenerBrowser);
    EXPECT_EQ(answer.route, c.route);
    EXPECT_EQ(answer.message.name, ContinueMessageName(c.event));
    EXPECT_FALSE(answer.message.Waits());
    Json::Value expected = ParseJsonText(R"(["win",false,"main"])");
    for (const Json::Value& item : ParseJsonText(c.answer)) expected.append(item);
    EXPECT_EQ(answer.message.arguments, expected);
  }
}

TEST_F(WinEventsContract, EventsThatHoldNothingAreNeverAnswered) {
  for (const char* event : {kWinEventWindowClosing, kWinEventBeforeBrowse, kWinEventTitleChange,
                            kWinEventGetDownload}) {
    SCOPED_TRACE(event);
    Listen(event, "return false;");
    ObjectMessage message = ObjectMessage::ForWin(CallbackMessageName(event), false, kWinName);
    EXPECT_TRUE(Deliver(message));
  }
  EXPECT_TRUE(answers_.empty());
}

TEST_F(WinEventsContract, AnEventWithoutThisWindowsListenerCallsAndSendsNothing) {
  // An empty map, then listeners of another window, of the application and of another event.
  EXPECT_FALSE(Deliver(Posted(kWinEventTitleChange, ParseJsonText(R"(["t"])"))));
  listeners_.Set({ObjectKind::kWin, "other", kWinEventTitleChange},
                 Evaluate("(function() { calls.x = 1; })"));
  listeners_.Set({ObjectKind::kApp, kWinName, kWinEventTitleChange},
                 Evaluate("(function() { calls.x = 2; })"));
  Listen(kWinEventAddressChange);
  EXPECT_FALSE(Deliver(Posted(kWinEventTitleChange, ParseJsonText(R"(["t"])"))));
  // A query without a listener here is not answered: the window stays as the host holds it.
  EXPECT_FALSE(Deliver(Posted(kWinEventCloseQuery, Json::Value(Json::arrayValue))));
  EXPECT_EQ(Text("JSON.stringify(calls)"), "{}");
  EXPECT_TRUE(answers_.empty());
}

}  // namespace
}  // namespace duvo3
