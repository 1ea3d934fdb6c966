// What a write of a window's, page's or IE page's property takes. Each writable property has
// one kind of value, the kind of its option; a write of any other kind is ignored, so that the
// record never holds a value the window or page does not show, and a later read gives the
// value still in effect.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <optional>

namespace duvo3 {

enum class WrittenKind { kText, kInt, kNumber, kFlag, kIntList };

// The written value as the property takes it, as JSON, or nothing when it is of another kind:
// - text: a text;
// - int: a number within the 32-bit range, its fraction dropped (as the option parser reads
//   an int);
// - number: any number but NaN and the infinities;
// - flag: true or false, or a number, true when it is not zero;
// - int list: an array whose elements are all ints as above (no hole, nothing undefined).
// A value that cannot be of the kind is judged before it is converted, so that it costs
// nothing whatever its size. One of the kind that cannot be had whole for the shared store
// throws ScriptError "The parameters is invalid." (StorableJson).
std::optional<Json::Value> WrittenValue(WrittenKind kind, JSCValue* value);

// The kind as the API reference names it.
const char* WrittenKindWord(WrittenKind kind);

}  // namespace duvo3
