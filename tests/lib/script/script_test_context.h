// Standalone JavaScriptCore contexts for tests (no WebKit, no display): evaluation that fails
// the test on a script exception, and a fixture that owns one context.
#pragma once

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

#include "lib/script/gobject_ref.h"

namespace duvo3::testing {

// Evaluates `source` in `context`; a script exception fails the test.
inline GRef<JSCValue> EvalInContext(JSCContext* context, const std::string& source) {
  GRef<JSCValue> value(jsc_context_evaluate(context, source.c_str(), static_cast<gssize>(source.size())));
  if (JSCException* exception = jsc_context_get_exception(context)) {
    ADD_FAILURE() << "script failed: " << jsc_exception_get_message(exception) << "\n" << source;
    jsc_context_clear_exception(context);
  }
  return value;
}

// The value of the script expression `expression` in `context` as a string (String(...)).
inline std::string TextInContext(JSCContext* context, const std::string& expression) {
  GRef<JSCValue> value = EvalInContext(context, "String(" + expression + ")");
  g_autofree char* text = jsc_value_to_string(value.get());
  return text ? text : "";
}

// The message of the exception that `source` throws in `context`; "" when it throws none.
inline std::string ThrownInContext(JSCContext* context, const std::string& source) {
  GRef<JSCValue> value(jsc_context_evaluate(context, source.c_str(), static_cast<gssize>(source.size())));
  JSCException* exception = jsc_context_get_exception(context);
  if (!exception) return {};
  std::string message = jsc_exception_get_message(exception);
  jsc_context_clear_exception(context);
  return message;
}

class ScriptTest : public ::testing::Test {
 protected:
  JSCContext* context() const { return context_.get(); }

  // Evaluates `source`; a script exception fails the test.
  GRef<JSCValue> Eval(const std::string& source) { return EvalInContext(context(), source); }

  // Binds `value` to the global `v` and evaluates `expression` as a string.
  std::string Inspect(JSCValue* value, const std::string& expression) {
    jsc_context_set_value(context(), "v", value);
    return TextInContext(context(), expression);
  }

  // JSON text read strictly, so that 3 stays an integer and 3.0 a real.
  static Json::Value Parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
    return value;
  }

  static std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
  }

 private:
  GRef<JSCContext> context_{jsc_context_new()};
};

}  // namespace duvo3::testing
