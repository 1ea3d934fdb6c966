// How the system object's bodies read their arguments and make their results.
#pragma once

#include <jsc/jsc.h>

#include <string>

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_function.h"
#include "lib/script/script_value.h"

namespace duvo3::system_call {

inline bool IsStringAt(const ScriptCall& call, std::size_t index) {
  return index < call.arguments.size() && jsc_value_is_string(call.arguments[index]);
}

inline bool IsBoolAt(const ScriptCall& call, std::size_t index) {
  return index < call.arguments.size() && jsc_value_is_boolean(call.arguments[index]);
}

inline bool IsFunctionAt(const ScriptCall& call, std::size_t index) {
  return index < call.arguments.size() && jsc_value_is_function(call.arguments[index]);
}

inline bool IsNullAt(const ScriptCall& call, std::size_t index) {
  return index < call.arguments.size() && jsc_value_is_null(call.arguments[index]);
}

// The text of the argument at `index`; "" when it is missing or not a string.
inline std::string TextArg(const ScriptCall& call, std::size_t index) {
  return IsStringAt(call, index) ? ScriptStringToUtf8(call.arguments[index]) : std::string();
}

// A path argument in the code page, as file calls take it (a text holding NUL stays whole, and
// names no file).
inline std::string PathArg(const ScriptCall& call, std::size_t index) {
  return PathFromScriptText(TextArg(call, index));
}

// The argument at `index` as the 32-bit integer the argument rules checked it to be; `missing`
// when the call has no such argument.
inline int IntArg(const ScriptCall& call, std::size_t index, int missing = 0) {
  return index < call.arguments.size() ? jsc_value_to_int32(call.arguments[index]) : missing;
}

inline bool BoolAt(const ScriptCall& call, std::size_t index) {
  return IsBoolAt(call, index) && jsc_value_to_boolean(call.arguments[index]);
}

inline ScriptCallResult TextResult(const ScriptCall& call, const std::string& utf8) {
  return ScriptCallResult::Return(NewScriptString(call.context, utf8));
}

inline ScriptCallResult BoolResult(const ScriptCall& call, bool value) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, value)));
}

}  // namespace duvo3::system_call
