// The contract between the two processes for the application's events: what the browser
// process's senders post is what the render process's dispatcher hands the listener. Each
// event goes the whole way here, from the sender's engine data to the listener's arguments,
// through the one schema table both sides read.
#include <jsc/jsc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/app_events.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/local_transports.h"
#include "host/common/protocol/app_protocol.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "recording_script.h"

namespace duvo3 {
namespace {

// The browser whose listeners the host table records; every post must be addressed to it, while
// kAppBrowser keys the navigation record the download reads.
constexpr int kListenerBrowser = 6;
constexpr int kAppBrowser = 1;
constexpr const char* kAppName = "contract-app";

// A download control whose calls do nothing, so the download senders have a control to hold.
class NoDownloadControl : public DownloadControl {
 public:
  void Continue(const std::string&, bool) override {}
  void Cancel() override {}
};

// Each test registers every app event on both sides, calls the senders, then replays the captured
// posts through the render side's dispatcher.
class AppEventsContract : public ::testing::Test {
 protected:
  void SetUp() override {
    // Posts are captured instead of delivered, so Delivered can dispatch them after all senders
    // ran; TearDown clears the transport so the lambda holding this is not called after the
    // fixture is gone.
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted_.push_back(delivery); }));
    // The script object reads as "dapp", which is why every expected argument list starts with
    // "dapp"; appName matches the key the recorders are kept under.
    environment_ = script_.Environment(&scriptListeners_, "dapp");
    environment_.appName = kAppName;
    for (const EventSchema& schema : AppEventSchemas()) {
      // The host learns of a listener through "AddListener"; the page keeps the function.
      hostListeners_.Set(ObjectAddress::App(), schema.event, kListenerBrowser, 0);
      scriptListeners_.Set({ObjectKind::kApp, kAppName, schema.event}, script_.Recorder(schema.event));
    }
  }
  void TearDown() override { SetPeerTransport(nullptr); }

  // What each listener received, as JSON text of its arguments.
  std::map<std::string, std::string> Delivered() {
    // Replayed in the order posted, each post must name the listener's browser and be accepted by
    // the dispatcher.
    for (const PeerDelivery& delivery : posted_) {
      EXPECT_EQ(delivery.browserId, kListenerBrowser);
      EXPECT_TRUE(DispatchAppCallback(delivery.browserId, delivery.message, environment_))
          << delivery.message.name;
    }
    std::map<std::string, std::string> delivered;
    // An event never dispatched records "", so a lost delivery shows as a mismatch rather than a
    // missing key.
    for (const EventSchema& schema : AppEventSchemas()) delivered[schema.event] = script_.Recorded(schema.event);
    return delivered;
  }

  ListenerTable hostListeners_;
  NavigationRecords navigations_;
  // Declared after hostListeners_ and navigations_ because members are built in declaration order
  // and the sender is built from them.
  AppEventSender sender_{hostListeners_, navigations_};
  std::vector<PeerDelivery> posted_;
  RecordingScript script_;
  ListenerMap scriptListeners_;
  EventEnvironment environment_;
};

TEST_F(AppEventsContract, EveryEventReachesItsListenerWithTheSendersValues) {
  // Any call to shut down fails the test.
  sender_.SetShutdown([](const std::shared_ptr<Browser>&) { ADD_FAILURE() << "shut down"; });
  NavigationRequest post;
  post.method = "POST";
  post.headers = {{"Accept", "*/*"}};
  post.postData = "q=1";
  // The GetDownload arguments take the method "POST", the header and "q=1" from this record, kept
  // for kAppBrowser.
  navigations_.Record(kAppBrowser, post);
  DownloadItemInfo item;
  item.url = "http://h/r.pdf";
  item.mimeType = "application/pdf";
  item.totalBytes = 1234;
  auto control = std::make_shared<NoDownloadControl>();

  sender_.OnProcessMessage(nullptr, "[\"--x\",2]");
  sender_.OnWindowClosing(nullptr);
  // One call gives two events: the expected map holds both BeforeClose and Close.
  sender_.OnBeforeClose(nullptr);
  sender_.OnFaviconUrlChange(nullptr, "[\"http://h/i.ico\"]");
  sender_.OnLoadEnd(nullptr, false, "http://h/p", 404);
  sender_.OnLoadError(nullptr, true, -105, "ERR_NAME_NOT_RESOLVED", "http://x/", "http://f/");
  sender_.OnAddressChange(nullptr, true, "http://h/a");
  sender_.OnTitleChange(nullptr, "T\xC3\xAEtle");
  sender_.OnStatusMessage(nullptr, "");
  sender_.OnGetDownload(kAppBrowser, nullptr, item, "r.pdf", control);
  sender_.OnGetIEDownload("ie", "w", "http://h/f", "f.bin", "GET", "H: 1", "c=1", "");
  // Removed after GetDownload was sent, so its recorder keeps the first call's arguments.
  hostListeners_.Remove(ObjectAddress::App(), kEventGetDownload);
  sender_.OnDownloadUpdated(nullptr, item, control);

  // The listener's browser id appears among the LoadEnd and LoadError arguments.
  const std::string b = std::to_string(kListenerBrowser);
  const std::map<std::string, std::string> expected = {
      {kEventProcessMessage, R"(["dapp",["--x",2]])"},
      {kEventWindowClosing, R"(["dapp"])"},
      {kEventBeforeClose, R"(["dapp"])"},
      {kEventClose, R"(["dapp"])"},
      {kEventFaviconUrlChange, R"(["dapp","[\"http://h/i.ico\"]"])"},
      {kEventLoadEnd, R"(["dapp",false,"http://h/p",)" + b + ",404]"},
      {kEventLoadError, R"(["dapp",)" + b + R"(,true,-105,"http://f/"])"},
      {kEventAddressChange, R"(["dapp","http://h/a"])"},
      {kEventTitleChange, "[\"dapp\",\"T\xC3\xAEtle\"]"},
      {kEventStatusMessage, R"(["dapp",""])"},
      {kEventGetDownload,
       R"(["dapp","http://h/r.pdf","r.pdf","application/pdf",1234,"POST","Accept: */*\r","","q=1"])"},
      {kEventGetIEDownload, R"(["dapp","http://h/f","f.bin","GET","H: 1","c=1",""])"},
  };
  const std::map<std::string, std::string> delivered = Delivered();
  for (const auto& [event, arguments] : expected) {
    EXPECT_EQ(delivered.at(event), arguments) << event;
  }
  // The download record travels as JSON text and arrives as an object.
  const std::string updated = delivered.at(kEventDownloadUpdated);
  // Starting with "[\"dapp\",{" shows the record arrived as an object, not as a string.
  EXPECT_EQ(updated.rfind("[\"dapp\",{", 0), 0u) << updated;
  EXPECT_NE(updated.find("\"url\":\"http://h/r.pdf\""), std::string::npos) << updated;
  // DownloadUpdated is the one event checked outside expected, so a new schema without a case
  // fails here.
  EXPECT_EQ(expected.size() + 1, AppEventSchemas().size()) << "an event without a contract case";
}

}  // namespace
}  // namespace duvo3
