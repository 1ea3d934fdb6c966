/*
 * Checks a script call's arguments against a method's rule. ArgumentHasType tests one value and
 * MatchesForm tests a whole list against one accepted form. CheckArguments tries the forms first
 * when the rule has any, else the count and the leading types, and returns ParamCountError's text
 * or nothing.
 */
#include "host/renderer/api/argument_check.h"

#include "lib/base/files.h"
#include "lib/script/script_value.h"

namespace duvo3 {

bool ArgumentHasType(JSCValue* value, ArgType type) {
  switch (type) {
    case ArgType::kString: return jsc_value_is_string(value);
    case ArgType::kBool: return jsc_value_is_boolean(value);
    case ArgType::kInt: return IsScriptInt32(value);
    case ArgType::kUint: return IsScriptUint32(value);
    case ArgType::kNumber: return jsc_value_is_number(value);
    case ArgType::kNull: return jsc_value_is_null(value);
    case ArgType::kArray: return jsc_value_is_array(value);
    case ArgType::kFunction: return jsc_value_is_function(value);
    case ArgType::kObject: return jsc_value_is_object(value);
    case ArgType::kAny: return true;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

namespace {

// The form {kString} takes ("a") but not ("a", 1); with moreIgnored both pass, and fewer arguments
// than types never pass.
bool MatchesForm(const ArgForm& form, std::span<JSCValue* const> arguments) {
  if (arguments.size() < form.types.size()) return false;
  if (arguments.size() > form.types.size() && !form.moreIgnored) return false;
  for (std::size_t i = 0; i < form.types.size(); ++i) {
    if (!ArgumentHasType(arguments[i], form.types[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> CheckArguments(const ArgCheck& check, std::span<JSCValue* const> arguments) {
  const char* op = nullptr;
  switch (check.op) {
    // An unchecked rule passes every call before any of its forms is looked at.
    case ArgCheck::Op::kUnchecked: return std::nullopt;
    case ArgCheck::Op::kExactly: op = "="; break;
    case ArgCheck::Op::kAtMost: op = ">"; break;
    case ArgCheck::Op::kAtLeast: op = "<"; break;
  }
  const int count = static_cast<int>(arguments.size());
  if (!check.forms.empty()) {
    for (const ArgForm& form : check.forms) {
      if (MatchesForm(form, arguments)) return std::nullopt;
    }
    return ParamCountError(count, check.count, op);
  }
  const bool countFails = (check.op == ArgCheck::Op::kExactly && count != check.count) ||
                          (check.op == ArgCheck::Op::kAtMost && count > check.count) ||
                          (check.op == ArgCheck::Op::kAtLeast && count < check.count);
  bool typeFails = false;
  // Only the leading arguments that were given are typed: AtMost(2, {kString, kInt}) with the
  // single argument "x" passes, as the loop stops after one.
  for (std::size_t i = 0; !countFails && i < check.types.size() && i < arguments.size(); ++i) {
    if (!ArgumentHasType(arguments[i], check.types[i])) typeFails = true;
  }
  if (!countFails && !typeFails) return std::nullopt;
  // The count text when the count fails, the invalid-parameters text otherwise.
  return ParamCountError(count, check.count, op);
}

}  // namespace duvo3
