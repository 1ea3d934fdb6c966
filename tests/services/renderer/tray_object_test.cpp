// A tray's script object in a web process: its members, what each method checks, keeps and
// sends, the waiting read of "iconIndex", and the tray's events from the browser process.
#include <map>

#include <gtest/gtest.h>

#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/renderer_router.h"
#include "lib/base/text.h"
#include "services/common/tray_protocol.h"
#include "services/renderer/tray_event_dispatcher.h"
#include "services/renderer/tray_object.h"
#include "windows/renderer/member_checks.h"

namespace duvo3::testing {
namespace {

// The exact texts the tray methods throw when an argument count or kind does not fit; the tests
// compare them word for word.
constexpr const char* kMustBe1 = "The number of parameters must be 1.";
constexpr const char* kMustBe2 = "The number of parameters must be 2.";
constexpr const char* kNotMore3 = "The number of parameters can not be more than 3.";
constexpr const char* kNotMore4 = "The number of parameters can not be more than 4.";
constexpr const char* kInvalid = "The parameters is invalid.";

// A render process whose page made tray "t" (as `t`). The browser process answers a waiting
// "IconIndex" with `iconIndex` when it is set, and releases every waiting call.
class TrayObjectTest : public DappTest {
 protected:
  // The transport is set before StartApp so every message the app sends is recorded in sent; sent
  // is cleared after createTray so each test sees only the messages its own scripts cause.
  void SetUp() override {
    DappTest::SetUp();
    // The answer callback returns iconIndex as it is when a waiting message is sent, so a test
    // sets iconIndex before the read it checks.
    SetPeerTransport(AnsweringTransport(sent, [this](const ObjectMessage&) { return iconIndex; }));
    OpenSharedState(kAppBrowser);
    StartApp();
    page->Eval("var t = dapp.createTray('t');");
    sent.clear();
  }

  // The address each message for tray t must carry, as ExpectRequests and the iconIndex test
  // compare it.
  ObjectAddress Tray() const { return {ObjectKind::kTray, "t", {}}; }

  // Routes an event from the browser process to this process, as through the app browser.
  void Deliver(const std::string& name, const std::string& item = std::string()) {
    // Built as the browser process would send it; an item is added only when one is given, so a
    // menu choice carries the item name and an event carries nothing.
    ObjectMessage message = ObjectMessage::ForTray(name, false, "t");
    if (!item.empty()) message.Add(item);
    RouteRendererMessage(kAppBrowser, nullptr, message);
  }

  // Left as a null Json::Value unless a test sets it, which the page then reads as null.
  Json::Value iconIndex;
};

// Listing the keys reads no value, so the waiting iconIndex is not fetched and nothing is sent;
// the writes to name and iconIndex are ignored and send nothing either.
TEST_F(TrayObjectTest, TheObjectListsItsNameTheWaitingReadAndFifteenMethodsInOrder) {
  EXPECT_EQ(page->Text("Object.keys(t).join()"),
            "name,iconIndex,show,hide,addIcon,removeIcon,activeIcon,flashIcon,cycleIcons,stop,"
            "showBalloon,addMenuItem,delMenuItem,setMenuItem,setMenuItemCallBack,addListener,"
            "removeListener");
  EXPECT_EQ(page->Text("t.name"), "t");
  EXPECT_TRUE(sent.empty());
  page->Eval("t.name = 'u'; t.iconIndex = 4;");
  EXPECT_EQ(page->Text("t.name"), "t");
  EXPECT_TRUE(sent.empty());
}

// Each row gives the script, the text of its result, the message name and its items as JSON.
// Worked: 4294967295 does not fit a signed 32-bit integer and arrives as -1. hide drops its two
// arguments, and one showBalloon argument of the wrong kind empties the whole list. A menu item
// with a function adds t_a, built from tray t and item a, as a third item, while callbacks and
// listeners send only their names.
TEST_F(TrayObjectTest, EveryMethodSendsItsArgumentsWithoutWaitingAndGivesTrue) {
  ExpectRequests(*page, sent, Tray(), {
      {"t.show()", "true", "Show", "[]"},
      {"t.hide(1, 'x')", "true", "Hide", "[]"},
      {"t.addIcon('/icons/a.ico')", "true", "AddIcon", R"(["/icons/a.ico"])"},
      {"t.removeIcon(2)", "true", "RemoveIcon", "[2]"},
      // Unsigned numbers travel as 32-bit integers.
      {"t.activeIcon(4294967295)", "true", "ActiveIcon", "[-1]"},
      {"t.flashIcon(1, 3)", "true", "FlashIcon", "[1,3]"},
      {"t.cycleIcons(2)", "true", "CycleIcons", "[2]"},
      {"t.stop()", "true", "Stop", "[]"},
      {"t.showBalloon('hi')", "true", "ShowBalloon", R"(["hi"])"},
      {"t.showBalloon('hi', 5000, 'T')", "true", "ShowBalloon", R"(["hi",5000,"T"])"},
      {"t.showBalloon('hi', 5000, 'T', 2)", "true", "ShowBalloon", R"(["hi",5000,"T",2])"},
      // Arguments that do not fit are dropped, not refused.
      {"t.showBalloon()", "true", "ShowBalloon", "[]"},
      {"t.showBalloon(5)", "true", "ShowBalloon", "[]"},
      {"t.showBalloon('hi', 'soon')", "true", "ShowBalloon", "[]"},
      {"t.addMenuItem('a', 'Open')", "true", "AddMenuItem", R"(["a","Open"])"},
      {"t.addMenuItem('a', 'Open', function () {})", "true", "AddMenuItem", R"(["a","Open","t_a"])"},
      {"t.delMenuItem('a')", "true", "DelMenuItem", R"(["a"])"},
      {"t.setMenuItem('a', {enabled: false})", "true", "SetMenuItem", R"(["a","{\"enabled\":false}"])"},
      {"t.setMenuItemCallBack('a', function () {})", "true", "SetMenuItemCallBack", R"(["a"])"},
      {"t.addListener('OnDblClick', function () {})", "true", "AddListener", R"(["OnDblClick"])"},
      {"t.removeListener('OnDblClick')", "true", "RemoveListener", R"(["OnDblClick"])"},
  });
}

// The checks run before anything is sent or kept: after every throw sent is still empty and no
// listener was registered. activeIcon refuses -1 and 1.5 though it takes 4294967295, and
// addMenuItem answers a missing title or a third argument that is no function with the invalid
// text, not a count text.
TEST_F(TrayObjectTest, AFailedCheckThrowsItsTextAndSendsNothing) {
  ExpectThrown(*page, {
      {"t.addIcon()", kMustBe1},
      {"t.addIcon(3)", kInvalid},
      {"t.activeIcon()", kMustBe1},
      {"t.activeIcon(-1)", kInvalid},
      {"t.activeIcon(1.5)", kInvalid},
      {"t.removeIcon('0')", kInvalid},
      {"t.flashIcon(1)", kMustBe2},
      {"t.cycleIcons(1, 2)", kMustBe1},
      {"t.showBalloon('a', 1, 'b', 2, 3)", kNotMore4},
      {"t.addMenuItem('a')", kInvalid},
      {"t.addMenuItem('a', 'b', 3)", kInvalid},
      {"t.addMenuItem('a', 'b', function () {}, 1)", kNotMore3},
      {"t.delMenuItem()", kMustBe1},
      {"t.setMenuItem('a', 'b')", kInvalid},
      {"t.setMenuItemCallBack('a')", kMustBe2},
      {"t.addListener('OnDblClick', 1)", kInvalid},
      {"t.removeListener()", kMustBe1},
  });
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(ScriptListeners().Empty());
}

TEST_F(TrayObjectTest, AMessageThatCannotBeSentGivesTheMethodsText) {
  // With no transport the send fails, and each method throws a text made of Tray, its script name
  // and failed.
  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Thrown("t.addIcon('a.ico')"), "Tray addIcon failed.");
  EXPECT_EQ(page->Thrown("t.show()"), "Tray show failed.");
}

TEST_F(TrayObjectTest, MethodsOfARemovedTrayStillSendAndGiveTrue) {
  // removeTray does not cut the object off: its methods still send their messages to tray t and
  // answer true.
  page->Eval("dapp.removeTray('t')");
  sent.clear();
  EXPECT_EQ(page->Text("t.show()"), "true");
  EXPECT_EQ(page->Text("t.addIcon('a.ico')"), "true");
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"Show", "AddIcon"}));
}

// Each read sends one waiting IconIndex message with no items to tray t and shows the answer as it
// came: 1, then -1 unchanged, then null for a null answer. With no transport the read gives null
// again and does not throw.
TEST_F(TrayObjectTest, IconIndexWaitsForTheBrowserProcessAndReadsNullWithoutAnAnswer) {
  iconIndex = 1;
  EXPECT_EQ(page->Text("t.iconIndex"), "1");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, "IconIndex");
  EXPECT_TRUE(sent[0].message.Waits());
  EXPECT_EQ(sent[0].message.Address(), Tray());
  EXPECT_EQ(ItemsText(sent[0].message), "[]");
  iconIndex = -1;
  EXPECT_EQ(page->Text("t.iconIndex"), "-1");
  iconIndex = Json::Value();
  EXPECT_EQ(page->Text("t.iconIndex === null"), "true");
  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Text("t.iconIndex === null"), "true");
}

// Listeners are kept under the tray's kind, its name and the event name, and menu callbacks under
// the item name, so item m is kept while n, added without a function, is not.
TEST_F(TrayObjectTest, TheListenerMapKeepsListenersAndCallbacksUnderOneKeyPerName) {
  page->Eval("var f = function () {}, g = function () {};"
             "t.addListener('OnDblClick', f); t.addMenuItem('m', 'M', g); t.addMenuItem('n', 'N');");
  auto kept = [](const char* name) { return ScriptListeners().Find({ObjectKind::kTray, "t", name}); };
  EXPECT_TRUE(kept("OnDblClick"));
  EXPECT_TRUE(kept("m"));
  EXPECT_FALSE(kept("n"));
  // A menu item named like an event shares its key: the later registration wins.
  page->Eval("t.setMenuItemCallBack('OnDblClick', g)");
  // kept returns the same pointer for both keys once g is registered for OnDblClick as well as for
  // item m.
  EXPECT_EQ(kept("OnDblClick").get(), kept("m").get());
  // Removing the listener drops only the OnDblClick key; the callback of m stays.
  page->Eval("t.removeListener('OnDblClick')");
  EXPECT_FALSE(kept("OnDblClick"));
  EXPECT_TRUE(kept("m"));
}

TEST_F(TrayObjectTest, EventsCallTheirFunctionsWithoutAReceiver) {
  RegisterTrayMessages();
  // The listeners check that the double-click listener gets the tray (its name t) with this
  // undefined under strict mode, that the balloon listener gets t itself, and that the menu
  // callback gets the item name.
  page->Eval("var log = [];"
             "t.addListener('OnDblClick', function (o) { 'use strict'; log.push('dbl:' + o.name + ':' + (this === undefined)); });"
             "t.addListener('OnBalloonClick', function (o) { log.push('balloon:' + (o === t)); });"
             "t.addMenuItem('open', 'Open', function (item) { 'use strict'; log.push('menu:' + item + ':' + (this === undefined)); });");
  sent.clear();
  Deliver("Callback_OnDblClick");
  Deliver("Callback_OnBalloonClick");
  Deliver("Callback_MenuCallBack", "open");
  // A chosen item without a callback here, an event without a schema and an event's bare name
  // do nothing.
  Deliver("Callback_MenuCallBack", "close");
  Deliver("Callback_OnClick");
  Deliver("OnDblClick");
  EXPECT_EQ(page->Text("log.join()"), "dbl:t:true,balloon:true,menu:open:true");
  EXPECT_TRUE(sent.empty());
}

// The listener was added before RegisterTrayMessages and still fires; after the app's TrayObject
// for t is erased the same event is dropped, so log holds a single dbl.
TEST_F(TrayObjectTest, EventsOfATrayThisProcessDoesNotHoldAreDropped) {
  page->Eval("var log = []; t.addListener('OnDblClick', function () { log.push('dbl'); });");
  RegisterTrayMessages();
  Deliver("Callback_OnDblClick");
  app->Objects<TrayObject>().Erase("t");
  Deliver("Callback_OnDblClick");
  EXPECT_EQ(page->Text("log.join()"), "dbl");
}

}  // namespace
}  // namespace duvo3::testing
