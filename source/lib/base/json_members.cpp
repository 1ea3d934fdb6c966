/*
 * Reads one member of a JSON object and converts it by this file's own rules. GetMember looks the
 * member up and gives the fallback for a non-object or a missing or null member; otherwise it
 * hands the member to one of four conversions. Each conversion gives either a value or a refusal
 * text. The public getters only choose the conversion, and OnRejected decides whether a refusal
 * throws an Error or gives the fallback.
 */
#include "lib/base/json_members.h"

#include <cmath>
#include <limits>

#include "lib/base/error.h"

namespace duvo3 {
namespace {

// A converted member, or the text of the conversion's refusal.
template <typename T>
struct Converted {
  T value{};
  // Null means `value` holds the result; otherwise `value` is the default-made T and is never
  // used.
  const char* refusal = nullptr;
};

template <typename T>
Converted<T> Refused(const char* text) {
  return {T{}, text};
}

// Ranges are checked in the wide integer types before narrowing, so a uintValue of 3000000000 is
// refused rather than wrapping to a negative int.
Converted<int> ToInt(const Json::Value& member) {
  constexpr auto kMin = std::numeric_limits<int>::min();
  constexpr auto kMax = std::numeric_limits<int>::max();
  switch (member.type()) {
    case Json::intValue: {
      const Json::LargestInt n = member.asLargestInt();
      if (n < kMin || n > kMax) return Refused<int>(kIntOutOfRange);
      return {static_cast<int>(n)};
    }
    case Json::uintValue: {
      const Json::LargestUInt n = member.asLargestUInt();
      if (n > static_cast<Json::LargestUInt>(kMax)) return Refused<int>(kIntOutOfRange);
      return {static_cast<int>(n)};
    }
    case Json::realValue: {
      const double real = member.asDouble();
      // Written so that NaN fails the test too.
      if (!(real >= kMin && real <= kMax)) return Refused<int>(kRealOutOfRange);
      // The range test above keeps this cast defined; it truncates toward zero, so -2.7 gives -2
      // and 2.9 gives 2.
      return {static_cast<int>(real)};
    }
    case Json::booleanValue:
      return {member.asBool() ? 1 : 0};
    default:
      return Refused<int>(kNotConvertibleToInt);
  }
}

Converted<double> ToDouble(const Json::Value& member) {
  switch (member.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return {member.asDouble()};
    case Json::booleanValue:
      return {member.asBool() ? 1.0 : 0.0};
    default:
      return Refused<double>(kNotConvertibleToDouble);
  }
}

Converted<std::string> ToText(const Json::Value& member) {
  switch (member.type()) {
    case Json::stringValue:
      return {member.asString()};
    case Json::booleanValue:
      return {member.asBool() ? "true" : "false"};
    default:
      return Refused<std::string>(kNotConvertibleToString);
  }
}

Converted<bool> ToBool(const Json::Value& member) {
  switch (member.type()) {
    case Json::intValue:
      return {member.asLargestInt() != 0};
    case Json::uintValue:
      return {member.asLargestUInt() != 0};
    case Json::realValue:
      return {member.asDouble() != 0.0};
    case Json::booleanValue:
      return {member.asBool()};
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      // Reads the text's bounds without copying it; an empty text gives begin == end and so false.
      member.getString(&begin, &end);
      return {begin != end};
    }
    default:  // arrays and objects; null never gets here
      // Only arrays and objects remain, as GetMember returns before this for null, and size()
      // counts their elements.
      return {member.size() != 0};
  }
}

template <typename T>
T GetMember(const Json::Value& object, const std::string& key, T fallback, OnRejected rejected,
            Converted<T> (*convert)(const Json::Value&)) {
  // A look-up that never adds the member, and never asserts on a value of another kind.
  if (!object.isObject()) return fallback;
  // The key is passed as a begin and end pair, so the whole of `key` is matched, including any NUL
  // bytes inside it.
  const Json::Value* member = object.find(key.data(), key.data() + key.size());
  if (member == nullptr || member->isNull()) return fallback;
  Converted<T> converted = convert(*member);
  // `converted` is local, so its value is moved out; this avoids copying a string result.
  if (converted.refusal == nullptr) return std::move(converted.value);
  if (rejected == OnRejected::kThrow) throw Error(converted.refusal);
  return fallback;
}

}  // namespace

int JsonGetInt(const Json::Value& object, const std::string& key, int fallback,
               OnRejected rejected) {
  return GetMember(object, key, fallback, rejected, ToInt);
}

double JsonGetDouble(const Json::Value& object, const std::string& key, double fallback,
                     OnRejected rejected) {
  return GetMember(object, key, fallback, rejected, ToDouble);
}

std::string JsonGetString(const Json::Value& object, const std::string& key, std::string fallback,
                          OnRejected rejected) {
  return GetMember(object, key, std::move(fallback), rejected, ToText);
}

bool JsonGetBool(const Json::Value& object, const std::string& key, bool fallback,
                 OnRejected rejected) {
  return GetMember(object, key, fallback, rejected, ToBool);
}

}  // namespace duvo3
