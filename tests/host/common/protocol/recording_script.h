// The render process's side of the contract tests of events: a script context whose functions
// record the arguments they are called with, and an event environment around it.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include <gtest/gtest.h>

#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

class RecordingScript {
 public:
  RecordingScript() : context_(jsc_context_new()) { Evaluate("var calls = {};"); }

  GRef<JSCValue> Evaluate(const std::string& source, JSCContext* context = nullptr) {
    JSCContext* target = context != nullptr ? context : context_.get();
    GRef<JSCValue> value(jsc_context_evaluate(target, source.c_str(), -1));
    EXPECT_EQ(jsc_context_get_exception(target), nullptr) << source;
    return value;
  }

  // A function that records its arguments, as JSON text, under `name`.
  GRef<JSCValue> Recorder(const std::string& name) {
    return Evaluate("(function() { calls['" + name + "'] = JSON.stringify(Array.prototype.slice.call(arguments)); })");
  }

  // What the recorder of `name` was called with; "" when it was not.
  std::string Recorded(const std::string& name) {
    GRef<JSCValue> call = Evaluate("calls['" + name + "'] || ''");
    return TakeGChar(jsc_value_to_string(call.get()));
  }

  // The listeners in `listeners`, the object's script object the text `objectText`, answers to
  // the host dropped, and a listener that throws a failure of the test.
  EventEnvironment Environment(const ListenerMap* listeners, const std::string& objectText) {
    EventEnvironment environment;
    environment.listeners = listeners;
    environment.makeObject = [this, objectText](JSCContext* context, const ObjectAddress&) {
      return Evaluate("'" + objectText + "'", context);
    };
    environment.sendToHost = [](int, const ObjectMessage&, HostAnswerRoute) {};
    environment.logError = [](const std::string& text) { ADD_FAILURE() << text; };
    return environment;
  }

 private:
  GRef<JSCContext> context_;
};

}  // namespace duvo3
