/*
 * Tests the getters that read one member of a JSON object as an int, double, text or flag. Each
 * table entry is a member text that RunCases wraps as member "k" of an object; a getter must
 * either give the listed value or refuse with the listed message. RunCases checks each refusal two
 * ways: under OnRejected::kThrow it must throw an Error with exactly that text, and under
 * kFallback it must give the fallback. The last two tests cover holders that are not objects and
 * keys that must match byte for byte.
 */
#include "lib/base/json_members.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/error.h"
#include "windows/common/option_json.h"

namespace duvo3 {
namespace {

using test::Json;

// One member value and what a getter makes of it: a value, or the text it throws.
template <typename T>
struct Case {
  const char* member;  // JSON text; nullptr: the member is missing
  std::optional<T> value;
  // When set, value is left empty and the getter must refuse with this exact text.
  const char* refusal = nullptr;
};

template <typename T, typename Getter>
void RunCases(const std::vector<Case<T>>& cases, T fallback, Getter get) {
  for (const Case<T>& c : cases) {
    // For example, member "5" gives {"k":5}, while nullptr gives {} so the key is missing.
    const std::string text = c.member == nullptr ? "{}" : std::string("{\"k\":") + c.member + "}";
    SCOPED_TRACE(text);
    const Json::Value object = Json(text);
    if (c.refusal == nullptr) {
      // Dereferencing value assumes every case without a refusal lists one.
      EXPECT_EQ(get(object, "k", fallback, OnRejected::kThrow), *c.value);
      continue;
    }
    try {
      get(object, "k", fallback, OnRejected::kThrow);
      // Reached only when the getter returned instead of throwing.
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), c.refusal);
    }
    // The option parsers' way: the refused member counts as missing.
    EXPECT_EQ(get(object, "k", fallback, OnRejected::kFallback), fallback);
  }
}

TEST(JsonMembers, IntConversions) {
  // Reals are cut toward zero (2.9 gives 2, -2.9 gives -2); 2147483648 is one past the int range.
  // The int minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int.
  RunCases<int>({{nullptr, 7},
                 {"null", 7},
                 {"5", 5},
                 {"-3", -3},
                 {"2.9", 2},
                 {"-2.9", -2},
                 {"true", 1},
                 {"false", 0},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"2147483648", {}, kIntOutOfRange},
                 {"-2147483649", {}, kIntOutOfRange},
                 {"18446744073709551615", {}, kIntOutOfRange},
                 {"3e10", {}, kRealOutOfRange},
                 {"-3e10", {}, kRealOutOfRange},
                 {"\"5\"", {}, kNotConvertibleToInt},
                 {"[]", {}, kNotConvertibleToInt},
                 {"{}", {}, kNotConvertibleToInt}},
                7, JsonGetInt);
}

TEST(JsonMembers, DoubleConversions) {
  // Unlike JsonGetInt, the largest unsigned 64-bit number is accepted here as a double.
  RunCases<double>({{nullptr, 0.5},
                    {"null", 0.5},
                    {"2", 2.0},
                    {"1.5", 1.5},
                    {"18446744073709551615", 18446744073709551615.0},
                    {"true", 1.0},
                    {"false", 0.0},
                    {"\"1.5\"", {}, kNotConvertibleToDouble},
                    {"[1]", {}, kNotConvertibleToDouble},
                    {"{}", {}, kNotConvertibleToDouble}},
                   0.5, JsonGetDouble);
}

TEST(JsonMembers, TextConversions) {
  // Flags become the words true and false, but numbers are refused.
  RunCases<std::string>({{nullptr, "dflt"},
                         {"null", "dflt"},
                         {"\"abc\"", "abc"},
                         {"\"\"", ""},
                         {"true", "true"},
                         {"false", "false"},
                         {"5", {}, kNotConvertibleToString},
                         {"1.5", {}, kNotConvertibleToString},
                         {"[\"a\"]", {}, kNotConvertibleToString},
                         {"{}", {}, kNotConvertibleToString}},
                        "dflt", JsonGetString);
}

TEST(JsonMembers, FlagConversionsAcceptEveryKind) {
  for (bool fallback : {false, true}) {
    // Run once per fallback so that missing and null members are shown to give the fallback. Empty
    // strings, arrays and objects are false, and any non-empty one is true, even "false".
    RunCases<bool>({{nullptr, fallback},
                    {"null", fallback},
                    {"0", false},
                    {"2", true},
                    {"-1", true},
                    {"0.0", false},
                    {"0.5", true},
                    {"18446744073709551615", true},
                    {"\"\"", false},
                    {"\"no\"", true},
                    {"\"false\"", true},
                    {"[]", false},
                    {"[0]", true},
                    {"{}", false},
                    {"{\"a\":0}", true}},
                   fallback, JsonGetBool);
  }
}

TEST(JsonMembers, AnythingButAnObjectHoldsNoMembers) {
  // An array holding an object with "k" still yields the fallback: only the holder itself is
  // searched.
  for (const char* text : {"null", "[{\"k\":5}]", "\"k\"", "5", "true"}) {
    SCOPED_TRACE(text);
    const Json::Value holder = Json(text);
    EXPECT_EQ(JsonGetInt(holder, "k", 7), 7);
    EXPECT_EQ(JsonGetDouble(holder, "k", 0.5), 0.5);
    EXPECT_EQ(JsonGetString(holder, "k", "dflt"), "dflt");
    EXPECT_TRUE(JsonGetBool(holder, "k", true));
  }
}

TEST(JsonMembers, KeysAreExactAndLookUpsLeaveTheObjectAlone) {
  const Json::Value object = Json(R"({"Width": 300, "w\u0000x": 4})");
  // Kept to show no lookup inserted a missing key such as "width".
  const Json::Value before = object;
  EXPECT_EQ(JsonGetInt(object, "width", 1), 1);
  EXPECT_EQ(JsonGetInt(object, "Width", 1), 300);
  // The length 3 keeps the NUL in the key; "w" below is only its prefix and must not match.
  EXPECT_EQ(JsonGetInt(object, std::string("w\0x", 3), 1), 4);
  EXPECT_EQ(JsonGetInt(object, "w", 1), 1);
  EXPECT_EQ(object, before);
}

}  // namespace
}  // namespace duvo3
