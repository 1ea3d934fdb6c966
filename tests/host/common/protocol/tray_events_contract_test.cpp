// The contract between the two processes for a tray's events: what the tray in the browser
// process posts when its icon is clicked or a menu item chosen is what the render process's
// dispatcher hands the function the page kept for it, through the tray's schema table.
#include <jsc/jsc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/listeners.h"
#include "host/renderer/api/listener_map.h"
#include "recording_script.h"
#include "services/browser/tray_action.h"
#include "services/common/tray_protocol.h"
#include "services/renderer/tray_event_dispatcher.h"

namespace duvo3 {
namespace {

constexpr int kListenerBrowser = 6;
constexpr const char* kTrayName = "t1";
constexpr const char* kMenuItem = "open";

// A toolkit that shows whatever it is asked to; the clicks are raised by the test.
class QuietBackend : public TrayBackend {
 public:
  explicit QuietBackend(TrayBackendEvents*& events) : events_(events) {}
  void SetEvents(TrayBackendEvents* events) override { events_ = events; }
  TrayImageRef LoadImage(const std::string&) override { return nullptr; }
  bool Place(const TrayImage*) override { return true; }
  bool Show(const TrayImage*) override { return true; }
  bool Hide() override { return true; }
  bool Remove() override { return true; }
  bool ShowBalloon(const TrayBalloon&) override { return true; }
  void CloseBalloon() override {}
  bool AppendMenuItem(int, const std::string&) override { return true; }
  bool DeleteMenuItem(int) override { return true; }
  bool SetMenuItemCaption(int, const std::string&) override { return true; }
  bool SetMenuItemEnabled(int, bool) override { return true; }
  void PopupMenu() override {}
  bool StartTimer(int) override { return true; }
  void StopTimer() override {}

 private:
  TrayBackendEvents*& events_;
};

class TrayEventsContract : public ::testing::Test {
 protected:
  void SetUp() override {
    TrayDeps deps;
    deps.backend = std::make_unique<QuietBackend>(events_);
    deps.listeners = &hostListeners_;
    deps.post = [this](const Listener& listener, const ObjectMessage& message) {
      posted_.push_back({listener, message});
    };
    tray_ = std::make_unique<TrayAction>(kTrayName, std::move(deps));
    environment_ = script_.Environment(&scriptListeners_, "tray");
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      EXPECT_EQ(address, (ObjectAddress{ObjectKind::kTray, kTrayName, ""}));
      return script_.Evaluate("'tray'", context);
    };
  }

  // The page's function kept under `key`, recording its arguments under `event`.
  void Keep(const std::string& key, const std::string& event) {
    scriptListeners_.Set({ObjectKind::kTray, kTrayName, key}, script_.Recorder(event));
  }

  // What each event's function received, as JSON text of its arguments.
  std::map<std::string, std::string> Delivered() {
    for (const auto& [listener, message] : posted_) {
      EXPECT_EQ(listener.browserId, kListenerBrowser);
      EXPECT_TRUE(DispatchTrayEvent(listener.browserId, message, environment_)) << message.name;
    }
    std::map<std::string, std::string> delivered;
    for (const EventSchema& schema : TrayEventSchemas()) delivered[schema.event] = script_.Recorded(schema.event);
    return delivered;
  }

  TrayBackendEvents* events_ = nullptr;
  ListenerTable hostListeners_;
  std::vector<std::pair<Listener, ObjectMessage>> posted_;
  std::unique_ptr<TrayAction> tray_;
  RecordingScript script_;
  ListenerMap scriptListeners_;
  EventEnvironment environment_;
};

TEST_F(TrayEventsContract, EveryEventReachesItsFunctionWithTheSendersValues) {
  // The page's addListener and addMenuItem with a callback, on both sides.
  for (const char* event : {kTrayEventDblClick, kTrayEventBalloonClick}) {
    ASSERT_TRUE(tray_->AddListener(kListenerBrowser, event));
    Keep(event, event);
  }
  ASSERT_TRUE(tray_->AddMenuItem(kListenerBrowser, kMenuItem, "Open"));
  Keep(kMenuItem, kTrayMenuCallBackMessage);
  ASSERT_NE(events_, nullptr);

  events_->OnDoubleClick();
  events_->OnBalloonClick();
  events_->OnMenuChoice(kTrayFirstCommandId);

  const std::map<std::string, std::string> expected = {
      {kTrayEventDblClick, R"(["tray"])"},
      {kTrayEventBalloonClick, R"(["tray"])"},
      // A menu item's callback gets the item's name alone.
      {kTrayMenuCallBackMessage, R"(["open"])"},
  };
  EXPECT_EQ(Delivered(), expected);
  EXPECT_EQ(expected.size(), TrayEventSchemas().size()) << "an event without a contract case";
}

}  // namespace
}  // namespace duvo3
