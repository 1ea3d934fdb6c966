/*
 * Turns a value a script writes to a property into the JSON its kind accepts, or nothing.
 * WrittenValue first rejects by the script value's own type, without converting it, then converts
 * it with StorableArgument, checks int lists for dropped elements, and lastly lets OfKind filter
 * and normalise the result for the kind. WrittenKindWord gives each kind's word.
 */
#include "windows/renderer/property_writes.h"

#include <limits>

#include "host/renderer/api/stored_value.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

// By the kind alone: JsonCpp's own tests of number kinds differ between its versions.
bool IsNumber(const Json::Value& value) {
  return value.type() == Json::intValue || value.type() == Json::uintValue ||
         value.type() == Json::realValue;
}

// Goes through a double, checks it against the int limits, then truncates: 3.9 gives 3, -2.5 gives
// -2, and 3e9 gives nothing.
std::optional<Json::Value> AsInt(const Json::Value& value) {
  if (!IsNumber(value)) return std::nullopt;
  const double number = value.asDouble();
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return Json::Value(static_cast<int>(number));
}

// Looks only at the script value's type, so its cost does not depend on the value's size. Int and
// number both take any number here, since the int range is judged after conversion. A flag also
// takes a number.
bool MayBeOfKind(WrittenKind kind, JSCValue* value) {
  switch (kind) {
    case WrittenKind::kText: return jsc_value_is_string(value);
    case WrittenKind::kInt:
    case WrittenKind::kNumber: return jsc_value_is_number(value);
    case WrittenKind::kFlag: return jsc_value_is_boolean(value) || jsc_value_is_number(value);
    case WrittenKind::kIntList: return jsc_value_is_array(value);
  }
  return false;
}

// The conversion leaves out what JSON cannot hold (holes, undefined, functions' members):
// a list that came out shorter than the array held something other than ints.
bool LostElements(JSCValue* array, const Json::Value& list) {
  // A missing length counts as lost. For example, [1, , 3] has length 3 but converts to a list of
  // 2, so it is rejected.
  GRef<JSCValue> length(jsc_value_object_get_property(array, "length"));
  return !length || jsc_value_to_double(length.get()) != static_cast<double>(list.size());
}

std::optional<Json::Value> OfKind(WrittenKind kind, const Json::Value& value) {
  switch (kind) {
    case WrittenKind::kText:
      if (value.isString()) return value;
      break;
    case WrittenKind::kInt:
      return AsInt(value);
    case WrittenKind::kNumber:
      if (IsNumber(value)) return value;
      break;
    case WrittenKind::kFlag:
      if (value.isBool()) return value;
      // Any number other than zero is true: 0 gives false, and 2 or -0.5 give true.
      if (IsNumber(value)) return Json::Value(value.asDouble() != 0);
      break;
    case WrittenKind::kIntList: {
      if (!value.isArray()) break;
      Json::Value list(Json::arrayValue);
      for (const Json::Value& element : value) {
        std::optional<Json::Value> taken = AsInt(element);
        // One element out of range, or not a number, rejects the whole list.
        if (!taken) return std::nullopt;
        list.append(*taken);
      }
      return list;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Json::Value> WrittenValue(WrittenKind kind, JSCValue* value) {
  if (!MayBeOfKind(kind, value)) return std::nullopt;
  const Json::Value converted = StorableArgument(value);
  // This comes before OfKind because OfKind only sees the converted list and cannot tell that
  // elements were dropped.
  if (kind == WrittenKind::kIntList && LostElements(value, converted)) return std::nullopt;
  return OfKind(kind, converted);
}

const char* WrittenKindWord(WrittenKind kind) {
  switch (kind) {
    case WrittenKind::kText: return "string";
    case WrittenKind::kInt: return "int";
    case WrittenKind::kNumber: return "number";
    case WrittenKind::kFlag: return "bool";
    case WrittenKind::kIntList: return "array of int";
  }
  // Reached only for a value outside the enum's five kinds.
  return "?";
}

}  // namespace duvo3
