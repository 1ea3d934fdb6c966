// What the contract tests of the window's and the page's events share. The browser process's
// side: the real senders with their listener table, the posts caught at the process transport
// and the executor that completes a listener's answers. The render process's side: a script
// context, a listener map and an event environment that records what a delivery did (the
// listeners' arguments, the objects asked for, the answers to the host and the reported
// failures). Each event goes the whole way, from a sender's engine data to the listener's
// arguments and, for a held action, back to the browser process's completion of it.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/browser/kind_executor.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/app_registry.h"
#include "host/common/local_transports.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "lib/messaging/event_schema.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "windows/browser/popups.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

// What the browser process's held action became once the listener's answer (if any) was
// carried out.
struct HeldState {
  bool ownerKept = true;  // the window or the page is still there
  bool popupStashed = false;
  std::vector<std::string> decision;  // how the held certificate decision was completed
  bool operator==(const HeldState&) const = default;
};

inline void PrintTo(const HeldState& state, std::ostream* out) {
  *out << "{kept " << state.ownerKept << ", popup stashed " << state.popupStashed << ", decision";
  for (const std::string& call : state.decision) *out << " " << call;
  *out << "}";
}

class EventContractTest : public SharedStateTest {
 protected:
  // The browser that asks the browser process for things; the one whose page listens.
  static constexpr int kSenderBrowser = 41;
  static constexpr int kListenerBrowser = 6;  // the browser id in the expected arguments
  static constexpr std::uint64_t kListenerFrame = 88;

  struct Answer {
    int browserId = 0;
    ObjectMessage message;
    HostAnswerRoute route = HostAnswerRoute::kPost;
  };
  using Dispatcher = bool (*)(int browserId, const ObjectMessage& message,
                              const EventEnvironment& environment);

  // `objectText`: what the object's script object is in the listeners' arguments;
  // `dispatch`: the render process's dispatcher of the object's kind.
  EventContractTest(std::string objectText, Dispatcher dispatch)
      : objectText_(std::move(objectText)), dispatch_(dispatch) {}

  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "contract-app";
    Listeners().Clear();
    LastNavigations().Clear();
    ClearPopupStash();
    OpenSharedState(kSenderBrowser);
    SetPeerTransport(std::make_shared<DirectTransport>(
        [this](const PeerDelivery& delivery) { posted_.push_back(delivery); }));

    // A case that starts again (TearDown, SetUp) starts from nothing.
    posted_.clear();
    objects_.clear();
    answers_.clear();
    logged_.clear();
    listeners_ = ListenerMap();
    context_ = GRef<JSCContext>(jsc_context_new());
    Evaluate("var calls = {};");
    environment_.listeners = &listeners_;
    environment_.appName = "contract-app";
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      objects_.push_back(address);
      return Evaluate("'" + objectText_ + "'", context);
    };
    environment_.sendToHost = [this](int browserId, const ObjectMessage& message, HostAnswerRoute route) {
      // The answer is a request like any other: it must fit its kind's row.
      const auto requests = message.Kind() == KindWord(ObjectKind::kPage) ? PageRequests() : WinRequests();
      EXPECT_EQ(RequestMismatch(requests, message), "");
      answers_.push_back({browserId, message, route});
    };
    environment_.logError = [this](const std::string& text) { logged_.push_back(text); };
  }
  void TearDown() override {
    SetPeerTransport(nullptr);
    BrowserWinObjects().clear();
    Listeners().Clear();
    LastNavigations().Clear();
    ClearPopupStash();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  GRef<JSCValue> Evaluate(const std::string& source, JSCContext* context = nullptr) {
    JSCContext* target = context != nullptr ? context : context_.get();
    GRef<JSCValue> value(jsc_context_evaluate(target, source.c_str(), -1));
    EXPECT_EQ(jsc_context_get_exception(target), nullptr) << source;
    return value;
  }
  std::string Text(const std::string& source) {
    GRef<JSCValue> value = Evaluate(source);
    return TakeGChar(jsc_value_to_string(value.get()));
  }

  // A listener that records its arguments (and whether `this` was set) under the event's
  // name and then runs `body`.
  GRef<JSCValue> RecordingListener(const std::string& event, const std::string& body) {
    return Evaluate("(function() { 'use strict'; calls['" + event +
                    "'] = JSON.stringify(Array.prototype.slice.call(arguments)) +"
                    " (this === undefined ? '' : ' with this'); " + body + " })");
  }

  // Both halves of a page's addListener: the browser process's entry for `host` (where the
  // senders post) and the function the page keeps under `script`.
  void Subscribe(const ObjectAddress& host, const ListenerKey& script, const std::string& body) {
    Listeners().Set(host, script.event, kListenerBrowser, kListenerFrame);
    listeners_.Set(script, RecordingListener(script.event, body));
  }

  // What the senders posted since the last call, by event name without "Callback_".
  std::vector<std::string> PostedSinceDelivery() const {
    std::vector<std::string> events;
    for (const PeerDelivery& delivery : posted_) {
      events.push_back(delivery.message.name.substr(std::string("Callback_").size()));
    }
    return events;
  }

  // Hands every post since the last call to the render process's dispatcher as that process
  // receives it: each must be addressed to the listener's browser and frame. Per post, whether
  // a listener ran.
  std::vector<bool> Deliver() {
    std::vector<bool> ran;
    std::vector<PeerDelivery> posted;
    posted.swap(posted_);
    for (const PeerDelivery& delivery : posted) {
      EXPECT_EQ(delivery.target, PeerProcess::kRenderer) << delivery.message.name;
      EXPECT_EQ(delivery.browserId, kListenerBrowser) << delivery.message.name;
      EXPECT_EQ(delivery.frameId, kListenerFrame) << delivery.message.name;
      ran.push_back(dispatch_(delivery.browserId, delivery.message, environment_));
    }
    return ran;
  }

  // The listener's answers since the last call, carried out by the browser process's executor
  // as it carries out what the render process sends.
  void Complete(KindExecutor& executor) {
    std::vector<Answer> answers;
    answers.swap(answers_);
    for (const Answer& answer : answers) {
      executor.Execute(MessageSource{answer.browserId, nullptr}, answer.message);
    }
  }

  // The listener's answer since the last delivery: none when `items` is "", otherwise one
  // "Continue_" + `event` to the browser process from the listener's browser, its arguments
  // `address` (JSON text of the object's leading items) followed by `items` (JSON text).
  void ExpectAnswer(const std::string& event, const std::string& address, const std::string& items) {
    if (items.empty()) {
      EXPECT_TRUE(answers_.empty());
      return;
    }
    ASSERT_EQ(answers_.size(), 1u);
    const Answer& answer = answers_[0];
    EXPECT_EQ(answer.browserId, kListenerBrowser);
    EXPECT_EQ(answer.message.name, ContinueMessageName(event));
    EXPECT_FALSE(answer.message.Waits());
    Json::Value expected = ParseJsonText(address);
    for (const Json::Value& item : ParseJsonText(items)) expected.append(item);
    EXPECT_EQ(answer.message.arguments, expected);
  }

  std::string objectText_;
  Dispatcher dispatch_;
  std::vector<PeerDelivery> posted_;
  GRef<JSCContext> context_;
  ListenerMap listeners_;
  EventEnvironment environment_;
  std::vector<ObjectAddress> objects_;
  std::vector<Answer> answers_;
  std::vector<std::string> logged_;
};

}  // namespace duvo3
