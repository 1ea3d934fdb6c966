// What the contract tests of the window's and the page's events share: a script context, a
// listener map and an event environment that records what a delivery did (the listeners'
// arguments, the objects asked for, the answers to the host and the reported failures).
#pragma once

#include <jsc/jsc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

class EventContractTest : public ::testing::Test {
 protected:
  struct Answer {
    int browserId = 0;
    ObjectMessage message;
    HostAnswerRoute route = HostAnswerRoute::kPost;
  };

  // `objectText`: what the object's script object is in the listeners' arguments.
  explicit EventContractTest(std::string objectText) : objectText_(std::move(objectText)) {}

  void SetUp() override {
    context_ = GRef<JSCContext>(jsc_context_new());
    Evaluate("var calls = {};");
    environment_.listeners = &listeners_;
    environment_.appName = "contract-app";
    environment_.makeObject = [this](JSCContext* context, const ObjectAddress& address) {
      objects_.push_back(address);
      return Evaluate("'" + objectText_ + "'", context);
    };
    environment_.sendToHost = [this](int browserId, const ObjectMessage& message, HostAnswerRoute route) {
      answers_.push_back({browserId, message, route});
    };
    environment_.logError = [this](const std::string& text) { logged_.push_back(text); };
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

  std::string objectText_;
  GRef<JSCContext> context_;
  ListenerMap listeners_;
  EventEnvironment environment_;
  std::vector<ObjectAddress> objects_;
  std::vector<Answer> answers_;
  std::vector<std::string> logged_;
};

}  // namespace duvo3
