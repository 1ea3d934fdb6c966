// The one conversion between script values and JSON values, and builders of script values.
//
// Functions cannot travel as JSON; they cross as markers. A function becomes an object whose
// member "is_cus_function" holds the string "true"; a member that held a function becomes the
// string "app_function_" + member name; a custom object names itself in "AppCustomObjName".
// JsonToJsCustomObject turns the markers back into script functions served by a handler.
//
// Everything here runs on the thread of the context whose values it makes or reads.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/script/gobject_ref.h"
#include "lib/script/script_function.h"

namespace duvo3 {

inline constexpr char kCustomFunctionMember[] = "is_cus_function";
inline constexpr char kCustomFunctionFlag[] = "true";
inline constexpr char kFunctionMemberPrefix[] = "app_function_";
inline constexpr char kCustomObjectNameMember[] = "AppCustomObjName";

// Values nested deeper than this (the value given to JsValueToJson or JsValueHasFunction
// being at depth 1) are left out, as is an object met again inside itself (a cycle), so that
// no script value can make the conversion recurse without bound. Objects shared by several
// members without a cycle are converted at each place. The depth matches what the host's JSON
// reader accepts back.
inline constexpr int kMaxScriptValueDepth = 1000;

// Why a conversion did not give the whole value.
enum class ScriptJsonFailure {
  kNone,
  kException,  // reading the value raised a script exception (a throwing getter or trap)
  kTooDeep,    // nested deeper than kMaxScriptValueDepth
  kTooLarge,   // its text would be longer than the limit given
};

struct ScriptJsonResult {
  Json::Value json;
  ScriptJsonFailure failure = ScriptJsonFailure::kNone;
  bool complete() const { return failure == ScriptJsonFailure::kNone; }
};

// JSON form of a script value. Never throws: a script exception part way (a throwing getter)
// stops the conversion and keeps what was built, an object or array giving at least {} or [].
// Undefined, null and dates inside arrays and objects are left out; a date alone gives null.
// Numbers that are 32-bit integers give JSON integers, other finite numbers reals; NaN and the
// infinities give null, also as members and elements (as JSON.stringify writes them), since
// no JSON reader takes them back. Exceptions raised while reading are dropped, never left on
// the context.
Json::Value JsValueToJson(JSCValue* value) noexcept;

// JsValueToJson for a value that goes on as a call's argument, bounded by the text it gives:
// nothing when the compact text would be longer than `maxTextBytes`, or when the value is
// nested deeper than kMaxScriptValueDepth. Every array index and object member read counts as
// at least two bytes, also when it is left out, so a sparse array of 2^32-1 elements is refused
// before any is read. A throwing getter keeps what was built, and a cycle is left out, as
// JsValueToJson does.
std::optional<Json::Value> JsValueToJsonWithin(JSCValue* value, std::size_t maxTextBytes) noexcept;

// The most text a call's argument passed on as JSON may take (header maps, registry values,
// menu items, print settings, workbook rows): far more than any such value needs, and little
// enough that reading a value of that size keeps its page answering.
inline constexpr std::size_t kMaxArgumentTextBytes = 16u * 1024 * 1024;

// The same conversion for a caller that keeps the value only when it is whole: it stops at
// the first failure, a value nested too deep included, and says which. `maxTextBytes` bounds
// the work: the conversion fails (kTooLarge) as soon as the compact text would be longer.
// Every array index and object member read counts as at least two bytes (a separator and one
// character), also when it is left out, so a long sparse array fails before it is read.
// `json` then holds what was built so far and is not meant to be used.
ScriptJsonResult JsValueToJsonChecked(JSCValue* value, std::size_t maxTextBytes) noexcept;

// True when the value is a function or holds one at any depth (dates are not searched).
// Gives false on any failure.
bool JsValueHasFunction(JSCValue* value) noexcept;

// A new script value from JSON. Every integer kind becomes a number (beyond 2^53 rounded as
// any script number is). Properties are plain data properties, defined in member order.
// Failures of the engine are thrown as an Error.
GRef<JSCValue> JsonToJsValue(JSCContext* context, const Json::Value& json);

// As JsonToJsValue, but an object's function markers become script functions served by
// `handler`, named by the object's name, "." and the member path (shop.buy, shop.cart.clear).
// An empty `name` is taken from the object's "AppCustomObjName" member. Elements of arrays
// are converted by JsonToJsValue, so markers inside arrays stay strings.
GRef<JSCValue> JsonToJsCustomObject(JSCContext* context, const Json::Value& json,
                                    std::shared_ptr<ScriptFunctionHandler> handler,
                                    std::string name = {});

// A new object with one read-only string property per entry, in key order.
GRef<JSCValue> StringMapToJsObject(JSCContext* context, const std::map<std::string, std::string>& entries);
// A new array whose element i is the i-th string.
GRef<JSCValue> StringListToJsArray(JSCContext* context, const std::vector<std::string>& items);

}  // namespace duvo3
