// Small readers and makers of JavaScriptCore values that the engine's GLib API leaves out.
//
// They run on the context's thread. Those that may run script (getters, instanceof, Object
// calls) raise its exceptions on the context as any jsc_* call does; wrap them in a
// ScriptExceptionScope to check.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

// The flags of a plain data property: writable, enumerable and deletable.
inline constexpr JSCValuePropertyFlags kPlainProperty = static_cast<JSCValuePropertyFlags>(
    JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE | JSC_VALUE_PROPERTY_WRITABLE);
// Read-only, still enumerable and deletable.
inline constexpr JSCValuePropertyFlags kReadOnlyProperty = static_cast<JSCValuePropertyFlags>(
    JSC_VALUE_PROPERTY_CONFIGURABLE | JSC_VALUE_PROPERTY_ENUMERABLE);

// A number that is finite, integral, within the signed 32-bit range and not -0.
bool IsScriptInt32(JSCValue* value);
// A number that is finite, integral, within the unsigned 32-bit range and not -0.
bool IsScriptUint32(JSCValue* value);
// An object made by this context's Date constructor.
bool IsScriptDate(JSCValue* value);

// The value's string form as UTF-8, NUL characters included. A lone surrogate, which the
// engine's own UTF-8 conversion stops at, becomes U+FFFD.
std::string ScriptStringToUtf8(JSCValue* value);
// A script string from UTF-8, NUL characters included. Malformed UTF-8, which the engine
// would turn into an empty string, has each bad sequence replaced by U+FFFD first.
GRef<JSCValue> NewScriptString(JSCContext* context, std::string_view utf8);

// A plain script array of the bytes as numbers (0-255).
GRef<JSCValue> NewScriptByteArray(JSCContext* context, std::span<const std::uint8_t> bytes);

// Bytes held by the engine (a typed array) that the caller writes in place, a file read straight
// into them, and then turns into the plain array of NewScriptByteArray.
class ScriptByteBuffer {
 public:
  // `size` zero bytes; none when the engine cannot hold them.
  ScriptByteBuffer(JSCContext* context, std::size_t size);
  std::span<std::uint8_t> bytes() const { return bytes_; }
  // The plain array of the first `count` bytes.
  GRef<JSCValue> ToArray(std::size_t count) const;

 private:
  JSCContext* context_;
  GRef<JSCValue> typed_;
  std::span<std::uint8_t> bytes_;
};

// The object's own enumerable string keys, in the engine's order (Object.keys).
std::vector<std::string> ScriptObjectKeys(JSCValue* object);
// The same keys as the script array Object.keys gives (null when it failed), for a reader
// that looks at their number before it converts them.
GRef<JSCValue> ScriptObjectKeyArray(JSCValue* object);

// The value of the object's property `name` (getters run). Names holding NUL or malformed
// UTF-8 are looked up as the string NewScriptString makes of them.
GRef<JSCValue> GetScriptProperty(JSCValue* object, std::string_view name);

// Defines (never assigns) an own data property, so neither a setter on a prototype nor the
// "__proto__" accessor runs. Names holding NUL or malformed UTF-8 are kept as the string
// NewScriptString makes of them.
void DefineScriptProperty(JSCValue* object, std::string_view name, JSCValue* value,
                          JSCValuePropertyFlags flags = kPlainProperty);

}  // namespace duvo3
