// The contract between the two processes for an IE page's events: what the browser process
// posts for the IE view's events and for the events the IE page's document raises by name is
// what the render process's dispatcher hands the listener, through the IE page's schema table.
#include <jsc/jsc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "iepage/browser/ie_page_events.h"
#include "recording_script.h"

namespace duvo3 {
namespace {

constexpr int kListenerBrowser = 6;
constexpr std::uint64_t kListenerFrame = 88;
const ObjectAddress kPage{ObjectKind::kIePage, "iep", "w1"};

class IePageEventsContract : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted_.push_back(delivery); }));
    environment_ = script_.Environment(&scriptListeners_, "iepage");
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      EXPECT_EQ(address, kPage);
      return script_.Evaluate("'iepage'", context);
    };
  }
  void TearDown() override { SetPeerTransport(nullptr); }

  // The page's ie.addListener(event, ...): the browser process's entry and the page's function,
  // recording its arguments under the event.
  void Listen(const std::string& event) {
    hostListeners_.Set(kPage, event, kListenerBrowser, kListenerFrame);
    scriptListeners_.Set({ObjectKind::kIePage, ScriptObjectKey(kPage.name, kPage.winName), event},
                         script_.Recorder(event));
  }

  // What each listener received, as JSON text of its arguments.
  std::map<std::string, std::string> Delivered(const std::vector<std::string>& events) {
    for (const PeerDelivery& delivery : posted_) {
      EXPECT_EQ(delivery.browserId, kListenerBrowser);
      EXPECT_EQ(delivery.frameId, kListenerFrame);
      // The IE page's schemas on the one dispatch path; the answers to the held actions are
      // the IE page's web process's own and have tests of their own.
      const EventKindRules rules{IePageEventSchemas()};
      EXPECT_TRUE(DispatchEventCallback(delivery.browserId, delivery.message, environment_, rules))
          << delivery.message.name;
    }
    std::map<std::string, std::string> delivered;
    for (const std::string& event : events) delivered[event] = script_.Recorded(event);
    return delivered;
  }

  ListenerTable hostListeners_;
  EventSender sender_{hostListeners_};
  std::vector<PeerDelivery> posted_;
  RecordingScript script_;
  ListenerMap scriptListeners_;
  EventEnvironment environment_;
};

TEST_F(IePageEventsContract, EveryEventReachesItsListenerWithTheSendersValues) {
  // The IE view's events, with the items the IE page's senders give them.
  struct ViewEvent {
    const char* event;
    Json::Value items;
    const char* arguments;
  };
  const std::vector<ViewEvent> viewEvents = {
      {kIePageEventBeforeNavigate2, EventItems({"http://h/a", true}), R"(["iepage","http://h/a",true])"},
      {kIePageEventDocumentComplete, EventItems({true, "http://h/a"}), R"(["iepage",true,"http://h/a"])"},
      {kIePageEventTitleChange, EventItems({"T\xC3\xAEtle"}), "[\"iepage\",\"T\xC3\xAEtle\"]"},
      {kIePageEventNavigateError, EventItems({404, "http://h/x", true}), R"(["iepage",404,"http://h/x",true])"},
      {kIePageEventWindowClosing, EventItems({false}), R"(["iepage",false])"},
      {kEventGetIEDownload, EventItems({"http://h/f", "f.bin", "GET", "H: 1", "c=1", ""}),
       R"(["iepage","http://h/f","f.bin","GET","H: 1","c=1",""])"},
      {kIePageEventEvaluateNewWindow, EventItems({"http://h/n", "a", "b"}), R"(["iepage","http://h/n","a","b"])"},
      {kIePageEventNewWindow2, EventItems({"http://h/n", "iep2"}), R"(["iepage","iep2"])"},
  };
  std::vector<std::string> events;
  std::map<std::string, std::string> expected;
  for (const ViewEvent& e : viewEvents) {
    Listen(e.event);
    EXPECT_TRUE(sender_.Send(kPage, e.event, e.items)) << e.event;
    events.push_back(e.event);
    expected[e.event] = e.arguments;
  }

  // The document's raiseEvent("Ping", "1", 2, ...eleven values): the listener of "OnPing" gets
  // ten texts, "" where the document gave no text or no value.
  Listen("OnPing");
  ObjectMessage raise = ObjectMessage::ForIePage(kIePageRaiseEventMessage, true, kPage.name, kPage.winName);
  raise.Add("Ping").Add("1").Add(2);
  for (const char* value : {"c", "d", "e", "f", "g", "h", "i", "j", "k"}) raise.Add(value);
  PostRaisedEvent(kPage, hostListeners_.Find(kPage, "OnPing"), raise);
  events.push_back("OnPing");
  expected["OnPing"] = R"(["iepage","1","","c","d","e","f","g","h","i","j"])";

  EXPECT_EQ(Delivered(events), expected);
  // One case per view event, one for the raised events.
  EXPECT_EQ(viewEvents.size() + 1, IePageEventSchemas().size()) << "an event without a contract case";
}

}  // namespace
}  // namespace duvo3
