// Script functions served by native handlers.
#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

// What a script gets when a native handler fails in a way it did not put into words.
inline constexpr char kFunctionCallError[] = "function call error.";

// One call of a script function made by NewScriptFunction.
struct ScriptCall {
  JSCContext* context;                  // the context the call runs in
  const std::string& name;              // the name the function was made with
  std::span<JSCValue* const> arguments; // borrowed for the duration of the call
};

// What the call gives back to the script: `exception` set makes the call throw that text;
// otherwise `value` is returned (an empty value reads as undefined).
struct ScriptCallResult {
  GRef<JSCValue> value;
  std::optional<std::string> exception;

  static ScriptCallResult Return(GRef<JSCValue> value) { return {std::move(value), std::nullopt}; }
  static ScriptCallResult Throw(std::string text) { return {{}, std::move(text)}; }
};

// Serves every script function made with it; one handler may serve many functions and tells
// them apart by name (a custom object's functions are named "object.member.member").
// Execute runs on the context's thread, inside the script's call.
class ScriptFunctionHandler {
 public:
  virtual ~ScriptFunctionHandler() = default;
  virtual ScriptCallResult Execute(const ScriptCall& call) = 0;
};

// Answers one of the engine's callbacks with what `produce` gives: its exception is thrown to
// the script, its value handed back as a new reference (undefined when empty). A C++
// exception must not unwind through the engine's C frames: one that escapes `produce` reaches
// the script as kFunctionCallError.
template <typename Produce>
JSCValue* AnswerScriptCall(JSCContext* context, Produce&& produce) {
  try {
    ScriptCallResult result = produce();
    if (result.exception) {
      jsc_context_throw(context, result.exception->c_str());
    } else if (result.value) {
      return result.value.release();
    }
  } catch (...) {
    jsc_context_throw(context, kFunctionCallError);
  }
  return jsc_value_new_undefined(context);
}

// A new script function named `name` whose calls go to `handler`. The function keeps the
// handler alive for as long as the engine keeps the function. A C++ exception that escapes
// Execute is stopped at the function's edge and thrown to the script as kFunctionCallError.
// A null handler gives a function that returns undefined.
GRef<JSCValue> NewScriptFunction(JSCContext* context, const std::string& name,
                                 std::shared_ptr<ScriptFunctionHandler> handler);

}  // namespace duvo3
