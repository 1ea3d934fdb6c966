#include "host/renderer/renderer_router.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/shared_state_fixture.h"

namespace duvo3 {
namespace {

using namespace std::chrono_literals;

constexpr int kThisBrowser = 5;
constexpr int kAskingBrowser = 9;

class RendererRouterTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    CreateCallSemaphore(kThisBrowser);
    CreateCallSemaphore(kAskingBrowser);
  }
  void TearDown() override {
    for (const char* kind : {kObjectKindApp, kObjectKindWin, kObjectKindPage, kObjectKindIePage,
                             kObjectKindTray}) {
      SetRendererDispatcher(kind, nullptr);
    }
    CloseCallSemaphore(kThisBrowser);
    CloseCallSemaphore(kAskingBrowser);
    SharedStateTest::TearDown();
  }

  static bool Released(int browserId) {
    return WaitCallSemaphore(browserId, 20ms) == NamedSemaphore::WaitResult::kSignalled;
  }
};

TEST_F(RendererRouterTest, HandsEachKindToItsOwnDispatcher) {
  std::vector<std::string> seen;
  for (const char* kind : {kObjectKindApp, kObjectKindWin, kObjectKindTray}) {
    SetRendererDispatcher(kind, [&seen, kind](int browserId, WebKitWebPage* page,
                                              const ObjectMessage& message) {
      EXPECT_EQ(browserId, kThisBrowser);
      EXPECT_EQ(page, nullptr);
      seen.push_back(std::string(kind) + ":" + message.name);
    });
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

TEST_F(RendererRouterTest, ReleasesOnlyWaitingCallsAndTheRightBrowser) {
  struct Case {
    const char* what;
    ObjectMessage message;
    int released;  // -1: nobody
  };
  ObjectMessage pageSource = ObjectMessage::ForPage("Source", true, "p", "w");
  pageSource.Add(kAskingBrowser);
  ObjectMessage winText = ObjectMessage::ForWin("Text", true, "w");
  winText.Add(kAskingBrowser);
  ObjectMessage pageOther = ObjectMessage::ForPage("GetTitle", true, "p", "w");
  pageOther.Add(kAskingBrowser);
  ObjectMessage trayText = ObjectMessage::ForTray("Text", true, "t");
  trayText.Add(kAskingBrowser);
  const Case cases[] = {
      {"a waiting call", ObjectMessage::ForApp("GetThing", true), kThisBrowser},
      {"no waiting", ObjectMessage::ForApp("GetThing", false), -1},
      {"a page's source for another browser", pageSource, kAskingBrowser},
      {"a window's text for another browser", winText, kAskingBrowser},
      {"another page operation", pageOther, kThisBrowser},
      {"a tray's text is not relayed", trayText, kThisBrowser},
      {"a relayed call naming no browser", ObjectMessage::ForWin("Source", true, "w"), -1},
  };
  for (const Case& c : cases) {
    RouteRendererMessage(kThisBrowser, nullptr, c.message);
    EXPECT_EQ(Released(kThisBrowser), c.released == kThisBrowser) << c.what;
    EXPECT_EQ(Released(kAskingBrowser), c.released == kAskingBrowser) << c.what;
  }
}

TEST_F(RendererRouterTest, AFailingOrMissingDispatcherStillReleasesTheCaller) {
  SetRendererDispatcher(kObjectKindWin, [](int, WebKitWebPage*, const ObjectMessage&) {
    throw std::runtime_error("no such window");
  });
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForWin("GetX", true, "w"));
  EXPECT_TRUE(Released(kThisBrowser));
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForIePage("GetX", true, "i", "w"));
  EXPECT_TRUE(Released(kThisBrowser));
}

TEST_F(RendererRouterTest, AnAnswerIsFiledBeforeTheCallerIsReleased) {
  bool releasedBeforeAnswer = true;
  SetRendererDispatcher(kObjectKindApp, [&](int, WebKitWebPage*, const ObjectMessage&) {
    releasedBeforeAnswer = Released(kThisBrowser);
  });
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("GetThing", true));
  EXPECT_FALSE(releasedBeforeAnswer);
  EXPECT_TRUE(Released(kThisBrowser));
}

TEST_F(RendererRouterTest, AnEmptyDispatcherRemovesTheKind) {
  int calls = 0;
  SetRendererDispatcher(kObjectKindApp, [&](int, WebKitWebPage*, const ObjectMessage&) { ++calls; });
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("A", false));
  SetRendererDispatcher(kObjectKindApp, nullptr);
  RouteRendererMessage(kThisBrowser, nullptr, ObjectMessage::ForApp("B", false));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace duvo3
