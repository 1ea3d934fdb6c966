/*
 * Tests the conversions between script values and JSON. JsValueToJson is lenient: it leaves out
 * undefined, dates, cycles and whatever follows a throwing getter, writes functions as markers,
 * turns infinities and NaN into null and cuts nesting at kMaxScriptValueDepth.
 * JsValueToJsonChecked wants the whole value and names why it could not have it, while
 * JsValueToJsonWithin converts leniently but refuses values past a byte or depth bound; both must
 * refuse by their bounds, quickly, rather than by walking a huge value. JsonToJsValue goes the
 * other way, and the last tests cover JsValueHasFunction and the string map and list builders.
 */
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "script_test_context.h"

namespace duvo3 {
namespace {

using testing::ScriptTest;

class ValueToJsonTest : public ScriptTest {};

struct ToJsonCase {
  const char* script;
  const char* json;  // read strictly: 3 is an integer, 3.0 a real
};

// The 32-bit rule is signed: 2147483647 and -2147483648 stay integers, while one past either end
// becomes a real.
TEST_F(ValueToJsonTest, ConvertsEachKindOfValue) {
  const ToJsonCase cases[] = {
      // numbers: integers only within the signed 32-bit range
      {"3", "3"},
      {"3.0", "3"},
      {"3.5", "3.5"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483648.0"},
      {"-2147483648", "-2147483648"},
      {"-2147483649", "-2147483649.0"},
      {"1e300", "1e300"},
      // no JSON reader takes the infinities or NaN back: null, kept in place as JSON.stringify does
      {"Infinity", "null"},
      {"-Infinity", "null"},
      {"NaN", "null"},
      {"({v: Infinity, w: 1})", "{\"v\": null, \"w\": 1}"},
      {"[1, NaN, -Infinity]", "[1, null, null]"},
      {"true", "true"},
      // strings: NUL, non-ASCII and characters outside the basic plane survive
      {"'a\\u0000b'", "\"a\\u0000b\""},
      {"'\\u00e9\\u4e2d\\ud83d\\ude00'", "\"\\u00e9\\u4e2d\\ud83d\\ude00\""},
      {"''", "\"\""},
      // a lone surrogate would otherwise cut the string short
      {"'x\\ud800y'", "\"x\\ufffdy\""},
      // undefined, null and dates give null alone and are left out inside
      {"undefined", "null"},
      {"null", "null"},
      {"new Date(0)", "null"},
      {"[1, undefined, 'a', null]", "[1, \"a\"]"},
      {"[undefined]", "[]"},
      {"[1, , 2]", "[1, 2]"},
      {"[new Date(0), 2.5, false]", "[2.5, false]"},
      {"({d: new Date(0), u: undefined, n: null, k: 1})", "{\"k\": 1}"},
      {"({a: undefined, b: null})", "{}"},
      {"Symbol('s')", "null"},
      // nesting
      {"[[], {}, [1, [2, {x: 'y'}]]]", "[[], {}, [1, [2, {\"x\": \"y\"}]]]"},
      {"({b: {c: [1, {d: 'x'}]}, a: 2})", "{\"a\": 2, \"b\": {\"c\": [1, {\"d\": \"x\"}]}}"},
      // own enumerable properties only
      {"Object.create({inherited: 1}, {own: {value: 2, enumerable: true}, hidden: {value: 3}})",
       "{\"own\": 2}"},
      {"({'a\\u0000b': 1})", "{\"a\\u0000b\": 1}"},
      // functions cross as markers
      {"(function f() {})", "{\"is_cus_function\": \"true\"}"},
      {"[function () {}, 1]", "[{\"is_cus_function\": \"true\"}, 1]"},
      {"({a: function () {}})", "{\"a\": \"app_function_a\"}"},
      {"({cart: {clear() {}, items: [() => 1]}})",
       "{\"cart\": {\"clear\": \"app_function_clear\", \"items\": [{\"is_cus_function\": \"true\"}]}}"},
  };
  // Each case evaluates its script afresh and compares the converted JSON with the strictly parsed
  // expectation.
  for (const auto& c : cases) {
    GRef<JSCValue> value = Eval(c.script);
    Json::Value json = JsValueToJson(value.get());
    EXPECT_EQ(json, Parse(c.json)) << c.script << " gave " << Compact(json);
  }
}

TEST_F(ValueToJsonTest, NegativeZeroStaysAReal) {
  // An integer cannot carry the sign of -0, so it must come back as a real with its sign bit set.
  Json::Value json = JsValueToJson(Eval("-0").get());
  ASSERT_TRUE(json.type() == Json::realValue) << Compact(json);
  EXPECT_TRUE(std::signbit(json.asDouble()));
}

TEST_F(ValueToJsonTest, NullPointerGivesNull) { EXPECT_TRUE(JsValueToJson(nullptr).isNull()); }

// Only a value already on the current path is left out; the same object reached by separate paths
// is written each time, so w gives {"n": 2, "list": [{}]}: w inside list is dropped, and {back: w}
// keeps nothing but its braces.
TEST_F(ValueToJsonTest, CyclesAreLeftOutAndSharedObjectsKept) {
  const ToJsonCase cases[] = {
      {"var o = {n: 1}; o.self = o; o", "{\"n\": 1}"},
      {"var a = [1]; a.push(a); a", "[1]"},
      {"var p = {}, q = {p: p}; p.q = q; p", "{\"q\": {}}"},
      {"var w = {n: 2}; w.list = [w, {back: w}]; w", "{\"n\": 2, \"list\": [{}]}"},
      {"var s = {k: 1}; ({x: s, y: [s, s]})", "{\"x\": {\"k\": 1}, \"y\": [{\"k\": 1}, {\"k\": 1}]}"},
  };
  for (const auto& c : cases) {
    Json::Value json = JsValueToJson(Eval(c.script).get());
    EXPECT_EQ(json, Parse(c.json)) << c.script << " gave " << Compact(json);
  }
}

// Follows "next" until a non-object; a missing member reads as null on a const value, which ends
// the count.
int ObjectDepth(const Json::Value& json) {
  int depth = 0;
  for (const Json::Value* at = &json; at->isObject(); at = &(*at)["next"]) ++depth;
  return depth;
}

TEST_F(ValueToJsonTest, DeepNestingStopsAtTheDepthLimitAndReadsBack) {
  // 100000 levels lie far past the limit, so only the outer kMaxScriptValueDepth objects are kept.
  GRef<JSCValue> deep = Eval("var d = {}; for (var i = 0; i < 100000; ++i) d = {next: d}; d");
  Json::Value json = JsValueToJson(deep.get());
  EXPECT_EQ(ObjectDepth(json), kMaxScriptValueDepth);
  // The host's reader, with its default limits, takes the text back.
  EXPECT_EQ(Parse(Compact(json)), json);

  // The function search stops at the same depth, so a function at the bottom of 100000 arrays is
  // not found.
  EXPECT_FALSE(JsValueHasFunction(deep.get()));
  GRef<JSCValue> deep_array = Eval("var a = [function () {}]; for (var i = 0; i < 100000; ++i) a = [a]; a");
  EXPECT_FALSE(JsValueHasFunction(deep_array.get()));
}

// A throwing getter ends the whole conversion, not just its member: c: 3, b: 2 and the trailing 3
// are all dropped, and the exception is cleared from the context.
TEST_F(ValueToJsonTest, ThrowingGetterStopsAndKeepsWhatWasBuilt) {
  const ToJsonCase cases[] = {
      {"({a: 1, get b() { throw new Error('x') }, c: 3})", "{\"a\": 1}"},
      {"({a: {x: 1, get y() { throw 1 }}, b: 2})", "{\"a\": {\"x\": 1}}"},
      {"[1, {get y() { throw 1 }}, 3]", "[1, {}]"},
      {"({get a() { throw 1 }})", "{}"},
      {"new Proxy({}, {ownKeys() { throw 1 }})", "{}"},
  };
  for (const auto& c : cases) {
    Json::Value json = JsValueToJson(Eval(c.script).get());
    EXPECT_EQ(json, Parse(c.json)) << c.script << " gave " << Compact(json);
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr) << "left on the context by " << c.script;
  }
}

TEST_F(ValueToJsonTest, ExceptionAlreadyPendingOnTheContextSurvives) {
  GRef<JSCValue> value = Eval("({a: 1, get b() { throw new Error('inner') }})");
  // An exception already pending before the conversion must be neither replaced by the getter's
  // nor cleared.
  jsc_context_throw(context(), "outer");
  EXPECT_EQ(JsValueToJson(value.get()), Parse("{\"a\": 1}"));
  JSCException* pending = jsc_context_get_exception(context());
  ASSERT_NE(pending, nullptr);
  EXPECT_STREQ(jsc_exception_get_message(pending), "outer");
  jsc_context_clear_exception(context());
}

// The conversion for callers that keep only whole values.
class CheckedToJsonTest : public ScriptTest {
 protected:
  // The byte limit handed to the checked conversion in these tests.
  static constexpr std::size_t kStoreBytes = 1048576;
};

// Names make EXPECT_STREQ print a readable failure; "?" covers values outside the enumeration.
const char* FailureName(ScriptJsonFailure failure) {
  switch (failure) {
    case ScriptJsonFailure::kNone: return "none";
    case ScriptJsonFailure::kException: return "exception";
    case ScriptJsonFailure::kTooDeep: return "too deep";
    case ScriptJsonFailure::kTooLarge: return "too large";
  }
  return "?";
}

// Builds depth levels with innermost as the first: Chain(3, "{}") wraps twice and gives {next:
// {next: {}}}, three objects.
std::string Chain(int depth, const char* innermost) {
  return "var d = " + std::string(innermost) + "; for (var i = 1; i < " + std::to_string(depth) +
         "; ++i) d = {next: d}; d";
}

// Functions as markers, a cycle left out and NaN as null are not failures here; the result must
// equal the lenient one.
TEST_F(CheckedToJsonTest, WholeValuesConvertAsTheLenientConversionDoes) {
  const char* scripts[] = {
      "({a: [1, 'x', 2.5, true], f() {}, n: null, c: {d: Infinity}})",
      "[function () {}, [], {}]",
      "var o = {n: 1}; o.self = o; o",
      "NaN",
      "'text'",
  };
  for (const char* script : scripts) {
    GRef<JSCValue> value = Eval(script);
    ScriptJsonResult result = JsValueToJsonChecked(value.get(), kStoreBytes);
    EXPECT_TRUE(result.complete()) << script << ": " << FailureName(result.failure);
    EXPECT_EQ(result.json, JsValueToJson(value.get())) << script;
  }
  // The deepest value the reader takes back, and the same one level deeper.
  ScriptJsonResult deepest = JsValueToJsonChecked(Eval(Chain(kMaxScriptValueDepth, "{}")).get(), kStoreBytes);
  EXPECT_TRUE(deepest.complete()) << FailureName(deepest.failure);
  EXPECT_EQ(Parse(Compact(deepest.json)), deepest.json);
}

// Walking these values element by element takes minutes to hours; a refusal by the bound takes
// milliseconds. The limit sits far from both so that a busy machine cannot make it fail.
constexpr auto kFarShorterThanAWalk = std::chrono::seconds(30);

struct FailureCase {
  const char* what;
  std::string script;
  ScriptJsonFailure failure;
};

TEST_F(CheckedToJsonTest, ValuesThatCannotBeHadWholeFailQuickly) {
  // An object at the deepest level must be empty: a scalar member or element counts as one level
  // more, so Chain(kMaxScriptValueDepth, "{x: 1}") is refused while the empty chain of the same
  // depth passes.
  const FailureCase cases[] = {
      {"one level too deep", Chain(kMaxScriptValueDepth + 1, "{}"), ScriptJsonFailure::kTooDeep},
      {"a member past the deepest level", Chain(kMaxScriptValueDepth, "{x: 1}"), ScriptJsonFailure::kTooDeep},
      {"an element past the deepest level", Chain(kMaxScriptValueDepth, "['x']"), ScriptJsonFailure::kTooDeep},
      {"nested far too deep", Chain(100000, "{}"), ScriptJsonFailure::kTooDeep},
      {"throwing getter", "({a: 1, get b() { throw new Error('x') }, c: 3})", ScriptJsonFailure::kException},
      {"throwing getter inside an array", "[1, {get y() { throw 1 }}, 3]", ScriptJsonFailure::kException},
      {"throwing ownKeys", "new Proxy({}, {ownKeys() { throw 1 }})", ScriptJsonFailure::kException},
      {"sparse array of a million", "var a = []; a.length = 1e6; a", ScriptJsonFailure::kTooLarge},
      {"typed array of 16 Mi elements", "new Uint8Array(16 * 1024 * 1024)", ScriptJsonFailure::kTooLarge},
      {"typed array inside an object", "({bytes: new Float64Array(1 << 22)})", ScriptJsonFailure::kTooLarge},
      {"a text longer than the store", "'x'.repeat(1048576)", ScriptJsonFailure::kTooLarge},
      {"members whose texts pass the limit together",
       "var o = {}; for (var i = 0; i < 20000; ++i) o['k' + i] = 'x'.repeat(100); o",
       ScriptJsonFailure::kTooLarge},
      {"a proxy making a new object for every member, deep",
       "var make = () => new Proxy({}, {ownKeys: () => ['a', 'b'],"
       " getOwnPropertyDescriptor: () => ({value: 0, enumerable: true, configurable: true}),"
       " get: () => make()}); make()",
       ScriptJsonFailure::kTooDeep},
      {"a proxy making a new object for every member, wide",
       "var keys = []; for (var i = 0; i < 2000; ++i) keys.push('k' + i);"
       "var leaf = () => new Proxy({}, {ownKeys: () => keys,"
       " getOwnPropertyDescriptor: () => ({value: 0, enumerable: true, configurable: true}),"
       " get: () => ({text: 'x'.repeat(1000)})}); leaf()",
       ScriptJsonFailure::kTooLarge},
  };
  // Each case must fail with its own reason, inside the time limit, and with no exception left on
  // the context.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GRef<JSCValue> value = Eval(c.script);
    const auto start = std::chrono::steady_clock::now();
    ScriptJsonResult result = JsValueToJsonChecked(value.get(), kStoreBytes);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_STREQ(FailureName(result.failure), FailureName(c.failure));
    EXPECT_LT(took, kFarShorterThanAWalk);
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr);
  }
}

// Values with nothing left out: a left-out item costs its least text, as if written.
TEST_F(CheckedToJsonTest, TheLimitIsTheLengthOfTheCompactText) {
  const char* scripts[] = {
      "({a: [1, 'xy', 2.5], b: true, c: {}, d: [], e: false})",
      "[function () {}, {f() {}}, -7, '\u00e9']",
      "({v: Infinity, k: 'v'})",
      "[[[]]]",
  };
  // For each script the exact length of the compact text passes and one byte less fails: "[[[]]]"
  // fits in 6 bytes and not in 5.
  for (const char* script : scripts) {
    GRef<JSCValue> value = Eval(script);
    // The store's writer: compact, UTF-8 unescaped.
    const std::size_t bytes = JsonToText(JsValueToJson(value.get())).size();
    EXPECT_STREQ(FailureName(JsValueToJsonChecked(value.get(), bytes).failure), "none")
        << script << " in " << bytes;
    EXPECT_STREQ(FailureName(JsValueToJsonChecked(value.get(), bytes - 1).failure), "too large")
        << script << " in " << bytes - 1;
  }
}

// The conversion of a call's argument that goes on: as lenient as JsValueToJson, bounded by
// the text it gives and by its depth.
class BoundedToJsonTest : public ScriptTest {};

TEST_F(BoundedToJsonTest, ValuesWithinTheBoundConvertAsTheLenientConversionDoes) {
  const char* scripts[] = {
      "({a: [1, 'x', 2.5, true], f() {}, n: null, c: {d: Infinity}})",
      "var o = {n: 1}; o.self = o; o",
      // what was built before a getter threw is kept, as the lenient conversion keeps it
      "({a: 1, get b() { throw new Error('x') }, c: 3})",
      "new Uint8Array([1, 2, 3])",
      "var a = [1]; a.length = 1000; a",
  };
  // A getter's partial result, a typed array and a short sparse array all pass the bound and give
  // exactly the lenient result.
  for (const char* script : scripts) {
    GRef<JSCValue> value = Eval(script);
    std::optional<Json::Value> bounded = JsValueToJsonWithin(value.get(), kMaxArgumentTextBytes);
    ASSERT_TRUE(bounded.has_value()) << script;
    EXPECT_EQ(*bounded, JsValueToJson(value.get())) << script;
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr) << script;
  }
}

TEST_F(BoundedToJsonTest, ValuesPastTheBoundAreRefusedQuickly) {
  // 4294967295 is the largest length a script array can have, so walking its holes would never
  // finish; the refusal must come from the length itself.
  const char* scripts[] = {
      "new Array(4294967295)",
      "[1, 2, new Array(4294967295)]",
      "({headers: new Array(4294967295)})",
      "new Uint8Array(16 * 1024 * 1024)",
      "new Array(16 * 1024 * 1024)",
      "'x'.repeat(16 * 1024 * 1024)",
  };
  for (const char* script : scripts) {
    GRef<JSCValue> value = Eval(script);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(JsValueToJsonWithin(value.get(), kMaxArgumentTextBytes).has_value()) << script;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kFarShorterThanAWalk) << script;
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr) << script;
  }
  // The bound is the compact text: a text that fills it passes, one byte more does not.
  GRef<JSCValue> text = Eval("'y'.repeat(98)");
  EXPECT_TRUE(JsValueToJsonWithin(text.get(), 100).has_value());
  EXPECT_FALSE(JsValueToJsonWithin(text.get(), 99).has_value());
}

// A value nested deeper than the reader takes back cannot be passed on whole: refused, not cut.
TEST_F(BoundedToJsonTest, ValuesNestedTooDeepAreRefused) {
  const std::string deepArray = "var a = []; for (var i = 0; i < 100000; ++i) a = [a]; ";
  // Unlike the lenient conversion, which cuts at the limit, a value too deep anywhere inside, even
  // inside a member or an element, is refused whole.
  const std::pair<std::string, bool> cases[] = {
      {Chain(kMaxScriptValueDepth, "{}"), true},
      {Chain(kMaxScriptValueDepth + 1, "{}"), false},
      {Chain(kMaxScriptValueDepth, "['x']"), false},
      {deepArray + "a", false},
      {deepArray + "({headers: a})", false},
      {deepArray + "[1, 2, a]", false},
  };
  for (const auto& [script, passes] : cases) {
    GRef<JSCValue> value = Eval(script);
    EXPECT_EQ(JsValueToJsonWithin(value.get(), kMaxArgumentTextBytes).has_value(), passes) << script;
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr) << script;
  }
}

class JsonToValueTest : public ScriptTest {};

struct ToScriptCase {
  Json::Value json;
  const char* check;  // a script expression over `v` that must be true
};

// Builds a one-member object from a std::string name, so a name with an embedded NUL is kept
// whole.
Json::Value Member(const std::string& name, Json::Value value) {
  Json::Value object(Json::objectValue);
  object[name] = std::move(value);
  return object;
}

TEST_F(JsonToValueTest, ConvertsEachKindOfValue) {
  Json::Value mixed = Parse("{\"a\": [1, 2], \"b\": null}");
  // 4294967295 is past the signed 32-bit range and must still arrive as an exact number.
  mixed["c"] = Json::Value(Json::UInt(4294967295u));
  const ToScriptCase cases[] = {
      {Json::Value(), "v === null"},
      {Json::Value(3), "v === 3"},
      {Json::Value(3.5), "v === 3.5"},
      {Json::Value(-0.0), "Object.is(v, -0)"},
      {Json::Value(true), "v === true"},
      {Json::Value(std::string("a\0b", 3)), "v.length === 3 && v.charCodeAt(1) === 0 && v[2] === 'b'"},
      {Json::Value("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), "v === '\\u00e9\\u4e2d\\ud83d\\ude00'"},
      // malformed UTF-8 keeps the rest of the text
      {Json::Value(std::string("x\xFFy\xE4\xB8", 5)), "v === 'x\\ufffdy\\ufffd'"},
      {Json::Value(std::string("\xC0\xAF\xED\xA0\x80z")), "v === '\\ufffd\\ufffd\\ufffd\\ufffd\\ufffdz'"},
      // integers beyond 32 bits are numbers, not lost
      {Json::Value(Json::UInt(4294967295u)), "v === 4294967295"},
      {Json::Value(Json::Int64(-2147483649LL)), "v === -2147483649"},
      {Json::Value(Json::UInt64(9007199254740993ULL)), "v === 9007199254740992"},
      {mixed, "Array.isArray(v.a) && v.a.length === 2 && v.a[1] === 2 && v.b === null && v.c === 4294967295"},
      {Parse("[1, null, \"a\", [2, {\"x\": []}]]"),
       "Array.isArray(v) && v.length === 4 && v[1] === null && v[3][1].x.length === 0"},
      {Parse("[]"), "Array.isArray(v) && v.length === 0"},
      {Parse("{}"), "Object.keys(v).length === 0 && Object.getPrototypeOf(v) === Object.prototype"},
      // members are plain data properties, defined in member order
      {Parse("{\"b\": 1, \"a\": 2}"),
       "Object.keys(v).join() === 'a,b' && JSON.stringify(Object.getOwnPropertyDescriptor(v, 'a')) === "
       "'{\"value\":2,\"writable\":true,\"enumerable\":true,\"configurable\":true}'"},
      // a member named __proto__ is data, not a new prototype
      {Parse("{\"__proto__\": {\"x\": 1}}"),
       "Object.keys(v)[0] === '__proto__' && Object.getPrototypeOf(v) === Object.prototype && v.x === undefined"},
      {Member(std::string("a\0b", 3), 1), "Object.keys(v)[0] === 'a\\u0000b' && v['a\\u0000b'] === 1"},
      // markers are plain strings here
      {Parse("{\"f\": \"app_function_f\", \"is_cus_function\": \"true\"}"),
       "typeof v === 'object' && v.f === 'app_function_f'"},
  };
  for (const auto& c : cases) {
    // Each converted value is checked by a script expression evaluated over v.
    GRef<JSCValue> value = JsonToJsValue(context(), c.json);
    ASSERT_TRUE(value);
    EXPECT_EQ(Inspect(value.get(), c.check), "true") << Compact(c.json) << ": " << c.check;
  }
}

// Integers, reals such as 3.25, a string with a NUL, empty containers and nesting all come back
// equal.
TEST_F(JsonToValueTest, RoundTripKeepsTheDocument) {
  Json::Value document = Parse(
      "{\"n\": 1, \"r\": 2.5, \"s\": \"\\u00e9\\u0000z\", \"t\": true, \"list\": [1, \"two\", [3.25], {}],"
      " \"nested\": {\"deeper\": {\"x\": -7}}, \"e\": []}");
  EXPECT_EQ(JsValueToJson(JsonToJsValue(context(), document).get()), document);
}

// JsonToJsValue keeps null members, but JsValueToJson leaves null out inside containers, so a null
// in the document does not survive the round trip.
TEST_F(JsonToValueTest, NullMembersAreKeptButLeftOutOnTheWayBack) {
  Json::Value document = Parse("{\"a\": null, \"b\": [null, 1]}");
  GRef<JSCValue> value = JsonToJsValue(context(), document);
  EXPECT_EQ(Inspect(value.get(), "'a' in v && v.a === null && v.b.length === 2"), "true");
  EXPECT_EQ(JsValueToJson(value.get()), Parse("{\"b\": [1]}"));
}

class HasFunctionTest : public ScriptTest {};

// The search must end on a cycle, and a throwing getter ends it before the method b is reached, so
// that case gives false with no exception left behind.
TEST_F(HasFunctionTest, FindsFunctionsAtAnyDepth) {
  const struct {
    const char* script;
    bool expected;
  } cases[] = {
      {"({a: {x: 1}, b: function () {}})", true},
      {"[1, 'x', {y: 2}]", false},
      {"null", false},
      {"undefined", false},
      {"(function () {})", true},
      {"[[{g() {}}]]", true},
      {"({a: [1, {b: {c: () => 0}}]})", true},
      {"'text'", false},
      {"var o = {n: 1}; o.self = o; o", false},
      {"var p = {}; p.self = p; p.f = function () {}; p", true},
      {"({get a() { throw 1 }, b() {}})", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsValueHasFunction(Eval(c.script).get()), c.expected) << c.script;
    EXPECT_EQ(jsc_context_get_exception(context()), nullptr) << c.script;
  }
  EXPECT_FALSE(JsValueHasFunction(nullptr));
}

class StringBuilderTest : public ScriptTest {};

// Keys come in std::map order; the properties cannot be written, where strict code gets a
// TypeError and sloppy code is silently ignored, yet they can be deleted.
TEST_F(StringBuilderTest, MapGivesReadOnlyStringPropertiesInKeyOrder) {
  std::map<std::string, std::string> entries{{"b", "2"}, {"a", std::string("1\0x", 3)}, {"c", "\xC3\xA9"}};
  GRef<JSCValue> object = StringMapToJsObject(context(), entries);
  EXPECT_EQ(Inspect(object.get(), "Object.keys(v).join()"), "a,b,c");
  EXPECT_EQ(Inspect(object.get(), "v.a === '1\\u0000x' && v.b === '2' && v.c === '\\u00e9'"), "true");
  EXPECT_EQ(Inspect(object.get(), "(function () { 'use strict'; try { v.b = 'x'; return 'written' }"
                                  " catch (e) { return e instanceof TypeError } })()"),
            "true");
  EXPECT_EQ(Inspect(object.get(), "(v.b = 'x', v.b)"), "2");
  EXPECT_EQ(Inspect(object.get(), "delete v.b && !('b' in v)"), "true");
}

TEST_F(StringBuilderTest, ListGivesArrayOfItsStrings) {
  // Empty strings and strings holding a NUL keep their place and length; an empty list gives an
  // empty array.
  GRef<JSCValue> array = StringListToJsArray(context(), {"x", "", std::string("n\0l", 3), "\xE4\xB8\xAD"});
  EXPECT_EQ(Inspect(array.get(), "Array.isArray(v) && v.length === 4 && v[0] === 'x' && v[1] === '' &&"
                                 " v[2] === 'n\\u0000l' && v[3] === '\\u4e2d'"),
            "true");
  EXPECT_EQ(Inspect(StringListToJsArray(context(), {}).get(), "Array.isArray(v) && v.length === 0"), "true");
}

}  // namespace
}  // namespace duvo3
