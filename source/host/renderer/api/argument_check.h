// The argument rules of script methods: how many arguments a method takes and of which types.
#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace duvo3 {

// What one argument must be. kInt is a 32-bit integer and kUint an unsigned one (the engine has
// no such types of its own); kNumber is any number; kObject accepts arrays and functions too, as
// every script object is one.
enum class ArgType { kString, kBool, kInt, kUint, kNumber, kNull, kArray, kFunction, kObject, kAny };

// One accepted list of arguments: exactly these, or these followed by any others.
struct ArgForm {
  std::vector<ArgType> types;
  bool moreIgnored = false;
};

// A count rule and the types of the leading arguments. A count that fails the rule gives the
// count text; a count that passes with an argument of another type gives "The parameters is
// invalid.". kUnchecked methods see every call.
//
// A method that accepts several forms lists them: a call passes when it matches one, whatever
// the count rule says, and the rule only chooses the failure text from the call's count.
struct ArgCheck {
  enum class Op { kUnchecked, kExactly, kAtMost, kAtLeast };
  Op op = Op::kUnchecked;
  int count = 0;
  std::vector<ArgType> types;
  std::vector<ArgForm> forms;

  static ArgCheck None() { return {}; }
  // E(n, "="): exactly the listed arguments.
  static ArgCheck Exactly(std::vector<ArgType> types) {
    const int n = static_cast<int>(types.size());
    return {Op::kExactly, n, std::move(types), {}};
  }
  static ArgCheck AtMost(int n, std::vector<ArgType> types = {}) {
    return {Op::kAtMost, n, std::move(types), {}};
  }
  static ArgCheck AtLeast(int n, std::vector<ArgType> types = {}) {
    return {Op::kAtLeast, n, std::move(types), {}};
  }
  static ArgCheck Forms(Op op, int n, std::vector<ArgForm> forms) {
    return {op, n, {}, std::move(forms)};
  }
};

bool ArgumentHasType(JSCValue* value, ArgType type);

// The failure text for these arguments, or nothing when they pass.
std::optional<std::string> CheckArguments(const ArgCheck& check, std::span<JSCValue* const> arguments);

}  // namespace duvo3
