// A made-up kind, "gadget", built only from the shared tables: its own kind value and word, a
// wrapper, a script table whose methods are frame branches, a render-side message table with
// reply rules and an event schema of its own, and the rows of its requests. Nothing here is
// copied from dapp: if a new kind needs more than this, these tests show where.
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "api_test_fixture.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/renderer/api/api_object.h"
#include "host/renderer/api/call_frame.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/renderer_router.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/script/script_json.h"

namespace duvo3::testing {
namespace {

using namespace std::chrono_literals;

// Any value above the listed kinds that no other test kind of this program uses.
constexpr ObjectKind kGadgetKind = static_cast<ObjectKind>(101);
constexpr const char* kGadgetWord = "gadget";

class GadgetAdded : public ::testing::Environment {
 public:
  void SetUp() override { AddObjectKind(kGadgetKind, kGadgetWord); }
};

[[maybe_unused]] const ::testing::Environment* const kGadgetAdded =
    ::testing::AddGlobalTestEnvironment(new GadgetAdded);

class Gadget : public ScriptWrapper<Gadget, kGadgetKind> {
 public:
  using ScriptWrapper::ScriptWrapper;
  static std::string SendFailedText(const std::string& method) { return "Gadget " + method + " failed."; }
  static std::span<const RequestSchema> Requests();
  static const ScriptObjectKind<Gadget>& ScriptKind();
  int spins = 0;
};

// ---- Its script table: two branches in the kind's frame ----

void Poke(Gadget&, CallFrame& frame) {
  frame.Add(frame.StringArgument(0));
  frame.send = true;
  frame.ReturnBool(true);
}

void Ask(Gadget&, CallFrame& frame) {
  frame.send = true;
  frame.wait = true;
  frame.read = true;
}

// As ask, but it gives up after a short wait.
void AskBriefly(Gadget& gadget, CallFrame& frame) {
  frame.timeout = 150ms;
  Ask(gadget, frame);
}

// Branches whose messages are not what the rows say: one without a row, one whose item is of
// another kind than its row's, one that waits where its row answers nobody.
void Nudge(Gadget&, CallFrame& frame) { frame.send = true; }

void Prod(Gadget&, CallFrame& frame) {
  frame.Add(7);
  frame.send = true;
}

void Tap(Gadget&, CallFrame& frame) {
  frame.send = true;
  frame.wait = true;
}

std::span<const RequestSchema> Gadget::Requests() {
  static const std::vector<RequestSchema> rows = {
      {"Poke", ReplyRule::kNoReply, {{"text", RequestItem::kText}}},
      {"Ask", ReplyRule::kAnsweredNow, {}},
      {"AskBriefly", ReplyRule::kAnsweredNow, {}},
      {"Prod", ReplyRule::kNoReply, {{"text", RequestItem::kText}}},
      {"Tap", ReplyRule::kNoReply, {}},
  };
  return rows;
}

const ScriptObjectKind<Gadget>& Gadget::ScriptKind() {
  static const ScriptObjectKind<Gadget> kind = [] {
    ScriptObjectKind<Gadget> made = NewServiceKind<Gadget>(kGadgetWord);
    made.methods = {{"poke", ArgCheck::Exactly({ArgType::kString}), &InFrame<Gadget, &Poke>},
                    {"ask", ArgCheck::None(), &InFrame<Gadget, &Ask>},
                    {"askBriefly", ArgCheck::None(), &InFrame<Gadget, &AskBriefly>},
                    {"nudge", ArgCheck::None(), &InFrame<Gadget, &Nudge>},
                    {"prod", ArgCheck::None(), &InFrame<Gadget, &Prod>},
                    {"tap", ArgCheck::None(), &InFrame<Gadget, &Tap>}};
    return made;
  }();
  return kind;
}

// ---- Its event schema and its render-side message table ----

const EventSchema kGadgetEvents[] = {
    {"OnTurn", {EventItem::kInt, EventItem::kText, EventItem::kJsonText}, {1, kEventBrowserIdArgument, 0, 2}},
};

std::shared_ptr<Gadget>& TheGadget() {
  static std::shared_ptr<Gadget> gadget;
  return gadget;
}

EventEnvironment GadgetEnvironment() {
  EventEnvironment environment;
  environment.listeners = &ScriptListeners();
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    return TheGadget() && TheGadget()->name() == address.name ? TheGadget()->MakeJsObject(context)
                                                              : GRef<JSCValue>();
  };
  return environment;
}

RendererMessageTable GadgetMessages() {
  return {
      {"Spin", false, ReplyRule::kAnsweredNow, 0,
       [](int, WebKitWebPage*, const ObjectMessage& message) {
         if (TheGadget() && TheGadget()->name() == message.ObjectName()) ++TheGadget()->spins;
       }},
      {kCallbackPrefix, true, ReplyRule::kNoReply, 0,
       [](int browserId, WebKitWebPage*, const ObjectMessage& message) {
         DispatchEventCallback(browserId, message, GadgetEnvironment(), {kGadgetEvents});
       }},
  };
}

class ProbeKindTest : public DappTest {
 protected:
  void SetUp() override {
    DappTest::SetUp();
    TheGadget() = std::make_shared<Gadget>(kAppBrowser, "g1");
    SetScriptGlobal(page->context(), "gadget", *TheGadget());
    SetRendererDispatcher(kGadgetKind, GadgetMessages());
  }
  void TearDown() override {
    SetRendererDispatcher(kGadgetKind, {});
    TheGadget().reset();
    DappTest::TearDown();
  }
};

TEST_F(ProbeKindTest, ItsMethodsSendToItsOwnAddressAndFailWithItsOwnTexts) {
  EXPECT_EQ(page->Text("gadget.poke('x')"), "true");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message.name, "Poke");
  EXPECT_EQ(sent[0].message.ArgumentsText(), R"(["gadget",false,"g1","x"])");
  EXPECT_EQ(sent[0].browserId, kAppBrowser);
  EXPECT_EQ(page->Thrown("gadget.poke()"), "The number of parameters must be 1.");

  SetPeerTransport(nullptr);
  EXPECT_EQ(page->Thrown("gadget.poke('x')"), "Gadget poke failed.");
  // Once the object has gone, its script object says so in the kind's words.
  TheGadget().reset();
  EXPECT_EQ(page->Thrown("gadget.poke('x')"), "failed to get gadget.");
}

TEST_F(ProbeKindTest, AMessageThatDoesNotFitItsRowIsNeverSent) {
  for (const char* call : {"gadget.nudge()", "gadget.prod()", "gadget.tap()"}) {
    SCOPED_TRACE(call);
    EXPECT_FALSE(page->Thrown(call).empty());
  }
  EXPECT_TRUE(sent.empty());
}

TEST_F(ProbeKindTest, AWaitingMethodReadsTheAnswerFiledUnderItsAddress) {
  OpenSharedState(kAppBrowser);
  SetPeerTransport(std::make_shared<DirectTransport>([](const PeerDelivery& delivery) {
    const ObjectMessage& message = delivery.message;
    FileCallAnswer(delivery.browserId, message.sequence, ReplyBaseKey(*message.Address(), message.name),
                   "answered");
    ReleaseCallSemaphore(delivery.browserId, message.sequence);
  }));
  EXPECT_EQ(page->Text("gadget.ask()"), "answered");
}

// The browser process files an answer but never releases the caller: once the time-out has
// passed, the method gives its failure value (null), not what lies in the store, and the host
// log says the call timed out.
TEST_F(ProbeKindTest, AWaitingMethodThatTimesOutGivesItsFailureValueAndLogsIt) {
  OpenSharedState(kAppBrowser);
  const std::string hostLog = ProcessSettings().logs.host_log_path;
  ProcessSettings().logs.host_log_path = ::testing::TempDir() + "probe-kind-" + std::to_string(getpid()) + ".log";
  std::remove(ProcessSettings().logs.host_log_path.c_str());
  SetPeerTransport(std::make_shared<DirectTransport>([](const PeerDelivery& delivery) {
    const ObjectMessage& message = delivery.message;
    FileCallAnswer(delivery.browserId, message.sequence, ReplyBaseKey(*message.Address(), message.name), "late");
  }));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(page->Text("String(gadget.askBriefly())"), "null");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 145ms);
  const std::string logged = ReadFileText(ProcessSettings().logs.host_log_path);
  std::remove(ProcessSettings().logs.host_log_path.c_str());
  ProcessSettings().logs.host_log_path = hostLog;
  EXPECT_NE(logged.find("[Call Timeout]: gadget AskBriefly of browser " + std::to_string(kAppBrowser) +
                        ": no answer within 150 ms"),
            std::string::npos)
      << logged;
}

TEST_F(ProbeKindTest, ItsMessagesAndEventsComeThroughItsOwnTable) {
  CreateCallSemaphore(kOtherBrowser);
  ObjectMessage spin = ObjectMessage::To({kGadgetKind, "g1", {}}, "Spin", true);
  RouteRendererMessage(kOtherBrowser, nullptr, spin);
  EXPECT_EQ(TheGadget()->spins, 1);
  EXPECT_EQ(WaitCallSemaphore(kOtherBrowser, 20ms), NamedSemaphore::WaitResult::kSignalled);
  CloseCallSemaphore(kOtherBrowser);

  ScriptListeners().Set({kGadgetKind, "g1", "OnTurn"},
                        page->Eval("(function (g, text, browser, turns, extra) {"
                                   " globalThis.got = [g === gadget, text, browser, turns, extra]; })"));
  ObjectMessage turn = ObjectMessage::To({kGadgetKind, "g1", {}}, "Callback_OnTurn", false);
  turn.Add(3).Add("left").Add(R"({"k":1})");
  RouteRendererMessage(kOtherBrowser, nullptr, turn);
  EXPECT_EQ(page->Text("JSON.stringify(got)"), R"([true,"left",8,3,{"k":1}])");

  // An event of another object of the kind, or one the schema does not know, calls nobody.
  page->Eval("globalThis.got = null;");
  RouteRendererMessage(kOtherBrowser, nullptr, ObjectMessage::To({kGadgetKind, "g2", {}}, "Callback_OnTurn", false));
  RouteRendererMessage(kOtherBrowser, nullptr, ObjectMessage::To({kGadgetKind, "g1", {}}, "Callback_OnJump", false));
  EXPECT_EQ(page->Text("got"), "null");
}

}  // namespace
}  // namespace duvo3::testing
