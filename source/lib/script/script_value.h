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
// The string's length in UTF-16 units, read without converting it; 0 for a value that is no
// string.
std::size_t ScriptStringLength(JSCValue* value);
// A script string from UTF-8, NUL characters included. Malformed UTF-8, which the engine
// would turn into an empty string, has each bad sequence replaced by U+FFFD first.
GRef<JSCValue> NewScriptString(JSCContext* context, std::string_view utf8);

// A plain script array of the bytes as numbers (0-255).
GRef<JSCValue> NewScriptByteArray(JSCContext* context, std::span<const std::uint8_t> bytes);

// The plain array of NewScriptByteArray, made from bytes that come in pieces (a file read piece
// by piece): the array is made once at the length expected, the engine copies each piece into it
// from a small buffer of bytes it holds, and the array ends as long as the bytes that came.
class ScriptByteArrayWriter {
 public:
  // The most bytes of one piece. Small, so that the buffer is soon memory that the engine has
  // used before: on a virtual machine, fresh memory costs as much to touch as it does to fill.
  static constexpr std::size_t kPieceSize = std::size_t{1} << 18;

  ScriptByteArrayWriter(JSCContext* context, std::size_t expected);
  // Where the next piece goes; empty when the engine could not make the array.
  std::span<std::uint8_t> room() const { return room_; }
  // Adds the first `count` bytes of room() to the array.
  void Append(std::size_t count);
  // The array of every byte appended.
  GRef<JSCValue> Finish();

 private:
  JSCContext* context_;
  std::size_t expected_;
  std::size_t count_ = 0;
  GRef<JSCValue> list_;
  GRef<JSCValue> piece_;
  GRef<JSCValue> append_;
  std::span<std::uint8_t> room_;
};

// The function that the script `source` (a string that lives as long as the process, such as a
// literal) evaluates to, made once per context and text. The context's global object keeps it
// under a symbol of its own, a property that no script can replace, so it lives as long as the
// context and keeps nothing else alive; a reference held in the host would keep the context's
// global object alive for ever. Later calls find it through a weak reference.
GRef<JSCValue> ContextScriptFunction(JSCContext* context, const char* source);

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
