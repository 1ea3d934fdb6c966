// The JSON form of a page's value that goes into the shared store (a window's or page's
// options and properties, a shared value, a custom function's result): the value whole, or
// nothing. Part of a value (a getter threw, nesting past what the store's reader takes back)
// or one whose text the store could never hold is refused here, before anything is stored or
// sent; the plain conversion would keep part of it, and it reads without bound a value such
// as a sparse array of a billion elements.
#pragma once

#include <jsc/jsc.h>
#include <json/json.h>

#include <optional>

namespace duvo3 {

// The whole JSON form of the value; nothing when it cannot be had whole.
std::optional<Json::Value> StorableJson(JSCValue* value) noexcept;

// The same for a script call's argument: a value that cannot be had whole fails the call with
// "The parameters is invalid." (a ScriptError).
Json::Value StorableArgument(JSCValue* value);

// A call's argument passed on as JSON, as JsValueToJson keeps it; one whose text would pass
// kMaxArgumentTextBytes, or nested deeper than kMaxScriptValueDepth, fails the call with "The
// parameters is invalid." before it is read whole.
Json::Value ArgumentJson(JSCValue* value);

}  // namespace duvo3
