#include "host/renderer/renderer_router.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/shared_state_fixture.h"
#include "windows/renderer/win_renderer_parts.h"

namespace duvo3 {
namespace {

using namespace std::chrono_literals;

constexpr int kThisBrowser = 5;
constexpr int kAskingBrowser = 9;

// A table whose every message goes to one body.
RendererMessageTable Everything(RendererMessageBody body) {
  return {{"", true, ReplyRule::kAnsweredNow, 0, std::move(body)}};
}

class RendererRouterTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    CreateCallSemaphore(kThisBrowser);
    CreateCallSemaphore(kAskingBrowser);
  }
  void TearDown() override {
    for (ObjectKind kind : kAllObjectKinds) SetRendererDispatcher(kind, {});
    CloseCallSemaphore(kThisBrowser);
    CloseCallSemaphore(kAskingBrowser);
    SharedStateTest::TearDown();
  }

  static bool Released(int browserId) {
    return WaitCallSemaphore(browserId, 20ms) == NamedSemaphore::WaitResult::kSignalled;
  }
};

TEST_F(RendererRouterTest, HandsEachKindToItsOwnTable) {
  std::vector<std::string> seen;
  for (ObjectKind kind : {ObjectKind::kApp, ObjectKind::kWin, ObjectKind::kTray}) {
    SetRendererDispatcher(kind, Everything([&seen, kind](int browserId, WebKitWebPage* page,
                                                         const ObjectMessage& message) {
      EXPECT_EQ(browserId, kThisBrowser);
      EXPECT_EQ(page, nullptr);
      seen.push_back(std::string(KindWord(kind)) + ":" + message.name);
    }));
  }
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForWin("Callback_OnSize", false, "w"));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("Callback_OnQuit", false));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForPage("Callback_X", false, "p", "w"));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForTray("Callback_OnDblClick", false, "t"));
  ObjectMessage odd;
  odd.name = "NoKind";
  RouteRendererMessage(kThisBrowser, nullptr, odd);
  EXPECT_EQ(seen, (std::vector<std::string>{"win:Callback_OnSize", "app:Callback_OnQuit",
                                            "tray:Callback_OnDblClick"}));
}

TEST_F(RendererRouterTest, ARowIsFoundByItsExactNameBeforeAnyPrefix) {
  std::vector<std::string> seen;
  auto note = [&seen](const char* what) {
    return [&seen, what](int, WebKitWebPage*, const ObjectMessage&) { seen.push_back(what); };
  };
  SetRendererDispatcher(ObjectKind::kApp, {{"Callback_", true, ReplyRule::kNoReply, 0, note("prefix")},
                                           {"Callback_OnX", false, ReplyRule::kNoReply, 0, note("exact")},
                                           {"Set", false, ReplyRule::kAnsweredNow, 0, note("set")}});
  for (const char* name : {"Callback_OnX", "Callback_OnY", "Set", "SetMore", "Callback"}) {
    RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp(name, false));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"exact", "prefix", "set"}));
}

TEST_F(RendererRouterTest, AWaitingCallIsReleasedAsItsRowSays) {
  // A kind's table with one row of each rule; the relayed answer names the waiting browser in
  // the operation's second argument.
  SetRendererDispatcher(ObjectKind::kTray, {{"Now", false, ReplyRule::kAnsweredNow, 0, nullptr},
                                            {"NoReply", false, ReplyRule::kNoReply, 0, nullptr},
                                            {"Later", false, ReplyRule::kAnsweredLater, 0, nullptr},
                                            {"Elsewhere", false, ReplyRule::kAnsweredElsewhere, 1, nullptr}});
  // The window and page kinds' relayed "Source" and "Text".
  RegisterWinMessages();
  RegisterPageMessages();
  struct Case {
    const char* what;
    ObjectMessage message;
    int released;  // -1: nobody
  };
  auto tray = [](const char* name, bool wait, std::vector<Json::Value> items) {
    ObjectMessage message = ObjectMessage::ForTray(name, wait, "t");
    for (const Json::Value& item : items) message.Add(item);
    return message;
  };
  ObjectMessage pageSource = ObjectMessage::ForPage("Source", true, "p", "w");
  pageSource.Add(kAskingBrowser);
  ObjectMessage winText = ObjectMessage::ForWin("Text", true, "w");
  winText.Add(kAskingBrowser);
  ObjectMessage pageOther = ObjectMessage::ForPage("GetTitle", true, "p", "w");
  pageOther.Add(kAskingBrowser);
  const Case cases[] = {
      {"answered now", tray("Now", true, {}), kThisBrowser},
      {"no reply, yet waited for", tray("NoReply", true, {}), kThisBrowser},
      {"not waited for", tray("Now", false, {}), -1},
      {"answered later", tray("Later", true, {}), -1},
      {"answered elsewhere", tray("Elsewhere", true, {"x", kAskingBrowser}), kAskingBrowser},
      {"answered elsewhere, naming no browser", tray("Elsewhere", true, {kAskingBrowser}), -1},
      {"no row of the kind", tray("Unknown", true, {kAskingBrowser}), kThisBrowser},
      {"a kind without a table", ObjectMessage::ForApp("GetThing", true), kThisBrowser},
      {"a page's source for another browser", pageSource, kAskingBrowser},
      {"a window's text for another browser", winText, kAskingBrowser},
      {"another page operation", pageOther, kThisBrowser},
      {"a relayed call naming no browser", ObjectMessage::ForWin("Source", true, "w"), -1},
  };
  for (const Case& c : cases) {
    RouteRendererMessage(kThisBrowser, nullptr, c.message);
    EXPECT_EQ(Released(kThisBrowser), c.released == kThisBrowser) << c.what;
    EXPECT_EQ(Released(kAskingBrowser), c.released == kAskingBrowser) << c.what;
  }
}

TEST_F(RendererRouterTest, AFailingOrMissingBodyStillReleasesTheCaller) {
  SetRendererDispatcher(ObjectKind::kWin, Everything([](int, WebKitWebPage*, const ObjectMessage&) {
    throw std::runtime_error("no such window");
  }));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForWin("GetX", true, "w"));
  EXPECT_TRUE(Released(kThisBrowser));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForIePage("GetX", true, "i", "w"));
  EXPECT_TRUE(Released(kThisBrowser));
}

TEST_F(RendererRouterTest, AnAnswerIsFiledBeforeTheCallerIsReleased) {
  bool releasedBeforeAnswer = true;
  SetRendererDispatcher(ObjectKind::kApp, Everything([&](int, WebKitWebPage*, const ObjectMessage&) {
    releasedBeforeAnswer = Released(kThisBrowser);
  }));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("GetThing", true));
  EXPECT_FALSE(releasedBeforeAnswer);
  EXPECT_TRUE(Released(kThisBrowser));
}

TEST_F(RendererRouterTest, AnEmptyTableRemovesTheKind) {
  int calls = 0;
  SetRendererDispatcher(ObjectKind::kApp, Everything([&](int, WebKitWebPage*, const ObjectMessage&) { ++calls; }));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("A", false));
  SetRendererDispatcher(ObjectKind::kApp, {});
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("B", false));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace duvo3
