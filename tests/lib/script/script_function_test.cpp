/*
 * Tests NewScriptFunction, which wraps a ScriptFunctionHandler as a script function whose calls
 * hand the name and arguments to Execute and turn the returned ScriptCallResult into a return
 * value or a script exception. CallResult installs a fresh function as the global f and runs one
 * call inside a script try/catch, so every outcome reads as "returned ..." or "threw <message>".
 */
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "lib/script/script_function.h"
#include "lib/script/script_json.h"
#include "recording_handler.h"
#include "script_test_context.h"

namespace duvo3 {
namespace {

using testing::RecordingHandler;
using testing::ScriptTest;

// Adapts a lambda to the handler interface so each case can give its own outcome.
class LambdaHandler : public ScriptFunctionHandler {
 public:
  explicit LambdaHandler(std::function<ScriptCallResult(const ScriptCall&)> body) : body_(std::move(body)) {}
  ScriptCallResult Execute(const ScriptCall& call) override { return body_(call); }

 private:
  std::function<ScriptCallResult(const ScriptCall&)> body_;
};

class ScriptFunctionTest : public ScriptTest {
 protected:
  std::string CallResult(std::shared_ptr<ScriptFunctionHandler> handler, const std::string& call = "f(1)") {
    GRef<JSCValue> function = NewScriptFunction(context(), "obj.method", std::move(handler));
    jsc_context_set_value(context(), "f", function.get());
    GRef<JSCValue> result =
        Eval("(function () { try { return 'returned ' + String(" + call + ") } catch (e) { return 'threw ' + e.message } })()");
    g_autofree char* text = jsc_value_to_string(result.get());
    return text;
  }
};

TEST_F(ScriptFunctionTest, HandlerSeesNameAndArguments) {
  auto handler = std::make_shared<RecordingHandler>();
  handler->reply = Json::Value("ok");
  EXPECT_EQ(CallResult(handler, "f(1, 'two', null)"), "returned ok");
  ASSERT_EQ(handler->calls.size(), 1u);
  EXPECT_EQ(handler->calls[0].name, "obj.method");
  EXPECT_EQ(handler->calls[0].arguments.size(), 3u);
  EXPECT_EQ(handler->calls[0].arguments[1], Json::Value("two"));
  // The same handler keeps its record across calls, so the second call's arguments are at index 1.
  EXPECT_EQ(CallResult(handler, "f()"), "returned ok");
  EXPECT_EQ(handler->calls[1].arguments.size(), 0u);
}

TEST_F(ScriptFunctionTest, OutcomesReachTheScript) {
  const struct {
    std::function<ScriptCallResult(const ScriptCall&)> body;
    const char* expected;
  } cases[] = {
      {[](const ScriptCall&) { return ScriptCallResult{}; }, "returned undefined"},
      {[](const ScriptCall&) { return ScriptCallResult::Throw("failed to get db."); }, "threw failed to get db."},
      {[](const ScriptCall&) -> ScriptCallResult { throw std::runtime_error("inner detail"); },
       "threw function call error."},
      {[](const ScriptCall&) -> ScriptCallResult { throw 42; }, "threw function call error."},
  };
  for (const auto& c : cases) {
    // A C++ exception of any type, even one not derived from std::exception, reaches the script
    // only as the fixed message "function call error.", never with its own text.
    EXPECT_EQ(CallResult(std::make_shared<LambdaHandler>(c.body)), c.expected);
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr);
  }
  // A null handler makes the function return undefined.
  EXPECT_EQ(CallResult(nullptr), "returned undefined");
}

TEST_F(ScriptFunctionTest, FunctionKeepsItsHandlerUntilTheEngineDropsIt) {
  auto handler = std::make_shared<RecordingHandler>();
  std::weak_ptr<RecordingHandler> watch = handler;
  {
    // A context of the test's own, destroyed with the function at the end of the block.
    GRef<JSCContext> own(jsc_context_new());
    GRef<JSCValue> function = NewScriptFunction(own.get(), "f", handler);
    // From here on only the function holds the handler, so watch stays alive only through it.
    handler.reset();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace duvo3
