// The test-only kind "widget" through the framework alone: made, found, listed and removed by
// its family on dapp, its method sending to its own address, and its call going from the
// script through the real browser-side router and its executor, whose event comes back through
// the real render-side router to the listener.
#include "widget.h"

#include <gtest/gtest.h>

#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/renderer/api/api_test_fixture.h"
#include "host/renderer/renderer_router.h"
#include "widget_executor.h"

namespace duvo3::testing {
namespace {

// Both processes' parts in this one process, as each process registers its own.
class WidgetRegistered : public ::testing::Environment {
 public:
  void SetUp() override {
    AddWidgetKind();
    RegisterWidgetKind();
    RegisterWidgetExecutor();
  }
};

[[maybe_unused]] const ::testing::Environment* const kWidgetRegistered =
    ::testing::AddGlobalTestEnvironment(new WidgetRegistered);

class WidgetKindTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    StartApp();
    page->Eval("var w = dapp.createWidget('w1', 3);");
  }
};

TEST_F(WidgetKindTest, ItsFamilyOnDappMakesFindsListsAndRemovesIt) {
  EXPECT_EQ(page->Text("w.size"), "3");
  EXPECT_EQ(page->Text("dapp.getWidget('w1') === w"), "true");
  EXPECT_EQ(page->Text("dapp.getWidget('none') === null"), "true");
  EXPECT_EQ(page->Thrown("dapp.createWidget('w1', 4)"), kWidgetAlreadyExists);
  EXPECT_EQ(page->Thrown("dapp.createWidget('w2')"), "The number of parameters must be 2.");
  page->Eval("dapp.createWidget('w0', 5)");
  EXPECT_EQ(page->Text("dapp.getAllWidget()"), R"(["w0","w1"])");
  EXPECT_EQ(app->Objects<Widget>().Find("w0")->size(), 5);

  // Another context of the process reaches the same widget through a script object of its own.
  TestPage& second = OtherPage();
  EXPECT_EQ(second.Text("dapp.getWidget('w1').size"), "3");

  EXPECT_EQ(page->Text("dapp.removeWidget('w1')"), "true");
  EXPECT_EQ(page->Text("dapp.removeWidget('w1')"), "false");
  EXPECT_EQ(page->Text("dapp.getWidget('w1') === null"), "true");
  EXPECT_EQ(page->Text("dapp.getAllWidget()"), R"(["w0"])");
  // The script object a page kept fails in the kind's own words once its widget has gone.
  EXPECT_EQ(page->Thrown("w.size"), "failed to get widget.");
  EXPECT_EQ(page->Thrown("w.grow(1)"), "failed to get widget.");
}

TEST_F(WidgetKindTest, ItsMethodSendsToItsOwnAddress) {
  EXPECT_EQ(page->Text("w.grow(2)"), "true");
  EXPECT_EQ(page->Text("w.size"), "5");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, kWidgetGrowMessage);
  EXPECT_EQ(sent[0].message.ArgumentsText(), R"(["widget",false,"w1",5])");
  EXPECT_EQ(sent[0].message.Address(), (ObjectAddress{kWidgetKind, "w1", {}}));
  EXPECT_EQ(page->Thrown("w.grow()"), "The number of parameters must be 1.");
  EXPECT_EQ(page->Thrown("w.grow('x')"), "The parameters is invalid.");

  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Thrown("w.grow(2)"), "Widget grow failed.");
}

TEST_F(WidgetKindTest, ItsEventGoesFromTheSenderThroughTheRouterToTheListener) {
  // The page's listener, kept as a listener method would keep it, and the browser process's
  // record of it, as the host's "AddListener" would make it.
  ScriptListeners().Set({kWidgetKind, "w1", kWidgetEventGrown},
                        page->Eval("(function (widget, size) { globalThis.got = [widget === w, size]; })"));
  ListenerTable hostListeners;
  hostListeners.Set({kWidgetKind, "w1", {}}, kWidgetEventGrown, kAppBrowser, 0);
  EventSender sender(hostListeners);

  auto route = [&] {
    for (const PeerDelivery& delivery : sent) RouteRendererMessage(delivery.browserId, nullptr, delivery.message);
    sent.clear();
  };

  EXPECT_TRUE(sender.Send({kWidgetKind, "w1", {}}, kWidgetEventGrown, EventItems({5})));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, std::string(kCallbackPrefix) + kWidgetEventGrown);
  route();
  EXPECT_EQ(page->Text("JSON.stringify(got)"), "[true,5]");

  // Items that do not fit the kind's schema are never sent; nor is an event nobody listens for.
  page->Eval("globalThis.got = null;");
  EXPECT_TRUE(sender.Send({kWidgetKind, "w1", {}}, kWidgetEventGrown, EventItems({"five"})));
  EXPECT_FALSE(sender.Send({kWidgetKind, "w9", {}}, kWidgetEventGrown, EventItems({5})));
  EXPECT_TRUE(sent.empty());

  // Removing the widget drops its listener: a late event calls nobody.
  page->Eval("dapp.removeWidget('w1')");
  EXPECT_FALSE(ScriptListeners().Find({kWidgetKind, "w1", kWidgetEventGrown}));
  EXPECT_TRUE(sender.Send({kWidgetKind, "w1", {}}, kWidgetEventGrown, EventItems({6})));
  route();
  EXPECT_EQ(page->Text("got"), "null");
}

// The whole loop on the real routers: the script's call reaches the widget's executor through
// the browser client, and the event it sends reaches the page's listener through the render
// side's router. Nothing of it is the host's: the executor was bound by the kind alone.
TEST_F(WidgetKindTest, ItsCallGoesThroughTheBrowserRouterToItsExecutorAndBackToTheListener) {
  ScriptListeners().Set({kWidgetKind, "w1", kWidgetEventGrown},
                        page->Eval("(function (widget, size) { globalThis.got = [widget === w, size]; })"));
  Listeners().Set({kWidgetKind, "w1", {}}, kWidgetEventGrown, kAppBrowser, 0);

  // Each message goes to the process it was sent to: a call to the browser client, an event
  // to the render side's router.
  auto deliver = [&] {
    std::vector<PeerDelivery> now;
    now.swap(sent);
    for (const PeerDelivery& delivery : now) {
      if (delivery.message.name == kWidgetGrowMessage) {
        RouteToBrowserClient(delivery.browserId, delivery.message);
      } else {
        RouteRendererMessage(delivery.browserId, nullptr, delivery.message);
      }
    }
  };

  page->Eval("globalThis.got = null; w.grow(4);");
  deliver();  // the call
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, std::string(kCallbackPrefix) + kWidgetEventGrown);
  EXPECT_EQ(sent[0].message.ArgumentsText(), R"(["widget",false,"w1",7])");
  deliver();  // the event
  EXPECT_EQ(page->Text("JSON.stringify(got)"), "[true,7]");

  // Without the host's record of a listener the executor sends nothing.
  Listeners().Remove({kWidgetKind, "w1", {}}, kWidgetEventGrown);
  page->Eval("globalThis.got = null; w.grow(1);");
  deliver();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(page->Text("got"), "null");
}

}  // namespace
}  // namespace duvo3::testing
