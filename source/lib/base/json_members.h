// Reading one member of a JSON option object with a default.
//
// The conversions are written here rather than taken from JsonCpp's as*() functions, whose
// rules for mixed kinds differ between library versions: a text never becomes a number, a
// number never becomes a text, and a flag accepts every kind.
#pragma once

#include <string>

#include <json/json.h>

namespace duvo3 {

// What a getter does with a member whose kind its conversion rejects.
enum class OnRejected {
  kThrow,     // throws an Error with the conversion's text
  kFallback,  // gives the default, as for a missing member
};

// Each returns `fallback` when `object` is null or not an object, or when the member is
// missing or null; otherwise the member converted:
// - int: ints in range; reals in range, truncated toward zero; true 1, false 0. Rejected:
//   texts, arrays, objects ("Type is not convertible to int"), ints out of range ("integer out
//   of signed integer range"), reals out of range or NaN ("Real out of signed integer range").
// - double: every number; true 1.0, false 0.0. Rejected: texts, arrays, objects ("Type is not
//   convertible to double").
// - text: texts; true "true", false "false". Rejected: numbers, arrays, objects ("Type is not
//   convertible to string").
// - bool: never rejected; a number is true when non-zero, a text, array or object when
//   non-empty.
int JsonGetInt(const Json::Value& object, const std::string& key, int fallback,
               OnRejected rejected = OnRejected::kThrow);
double JsonGetDouble(const Json::Value& object, const std::string& key, double fallback,
                     OnRejected rejected = OnRejected::kThrow);
std::string JsonGetString(const Json::Value& object, const std::string& key, std::string fallback,
                          OnRejected rejected = OnRejected::kThrow);
bool JsonGetBool(const Json::Value& object, const std::string& key, bool fallback,
                 OnRejected rejected = OnRejected::kThrow);

// The conversion texts.
inline constexpr const char* kNotConvertibleToInt = "Type is not convertible to int";
inline constexpr const char* kNotConvertibleToDouble = "Type is not convertible to double";
inline constexpr const char* kNotConvertibleToString = "Type is not convertible to string";
inline constexpr const char* kIntOutOfRange = "integer out of signed integer range";
inline constexpr const char* kRealOutOfRange = "Real out of signed integer range";

}  // namespace duvo3
