#include "lib/script/script_value.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

#include "lib/base/text.h"

namespace duvo3 {

namespace {

// Number of UTF-16 units that well-formed UTF-8 text stands for.
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (char ch : utf8) {
    auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) ++units;
    if (c >= 0xF0) ++units;  // outside the basic plane: a surrogate pair
  }
  return units;
}

std::string BytesOf(JSCValue* value) {
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return data ? std::string(data, size) : std::string();
}

GRef<JSCValue> GlobalProperty(JSCContext* context, const char* name) {
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  return GRef<JSCValue>(jsc_value_object_get_property(global.get(), name));
}

}  // namespace

namespace {

// The engine's integer tests: a whole finite number inside [low, high]; -0 is a double.
bool IsScriptIntegerIn(JSCValue* value, double low, double high) {
  if (!value || !jsc_value_is_number(value)) return false;
  double number = jsc_value_to_double(value);
  return std::isfinite(number) && std::trunc(number) == number && number >= low &&
         number <= high && !(number == 0 && std::signbit(number));
}

}  // namespace

bool IsScriptInt32(JSCValue* value) {
  return IsScriptIntegerIn(value, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
}

bool IsScriptUint32(JSCValue* value) {
  return IsScriptIntegerIn(value, 0, std::numeric_limits<std::uint32_t>::max());
}

bool IsScriptDate(JSCValue* value) {
  return value && jsc_value_is_object(value) && jsc_value_object_is_instance_of(value, "Date");
}

std::string ScriptStringToUtf8(JSCValue* value) {
  std::string text = BytesOf(value);
  if (!jsc_value_is_string(value)) return text;
  GRef<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (length && static_cast<double>(Utf16Length(text)) == jsc_value_to_double(length.get())) {
    return text;
  }
  // Fewer characters came out than the string holds: the conversion met a lone surrogate.
  GRef<JSCValue> repaired(jsc_value_object_invoke_methodv(value, "toWellFormed", 0, nullptr));
  if (repaired && jsc_value_is_string(repaired.get())) return BytesOf(repaired.get());
  return text;
}

GRef<JSCValue> NewScriptString(JSCContext* context, std::string_view utf8) {
  // The engine copies the bytes into its own string, so well-formed text (large query results
  // among it) is handed over where it lies; only malformed text is repaired into a copy.
  std::string repaired;
  if (!IsWellFormedUtf8(utf8)) {
    repaired = RepairUtf8(utf8);
    utf8 = repaired;
  }
  g_autoptr(GBytes) bytes = g_bytes_new_static(utf8.data(), utf8.size());
  return GRef<JSCValue>(jsc_value_new_string_from_bytes(context, bytes));
}

GRef<JSCValue> ContextScriptFunction(JSCContext* context, const char* source) {
  const GQuark key = g_quark_from_static_string(source);
  if (auto* kept = static_cast<JSCWeakValue*>(g_object_get_qdata(G_OBJECT(context), key))) {
    GRef<JSCValue> function(jsc_weak_value_get_value(kept));
    // Only a function of this very context makes its arrays: one of another global object would
    // give arrays that are no instances of this context's Array.
    if (function && jsc_value_is_function(function.get()) && jsc_value_get_context(function.get()) == context) {
      return function;
    }
  }
  GRef<JSCValue> function(jsc_context_evaluate(context, source, -1));
  if (!function || !jsc_value_is_function(function.get())) return function;
  // A page may have replaced what this uses; the function then lives only as long as its callers
  // hold it, and is made again when a later call finds it gone.
  static constexpr char kKeep[] =
      "(function (kept) { try { Object.defineProperty(globalThis, Symbol(), {value: kept}); } catch (e) {} })";
  GRef<JSCValue> keep(jsc_context_evaluate(context, kKeep, -1));
  if (keep && jsc_value_is_function(keep.get())) {
    GRef<JSCValue> ignored(jsc_value_function_call(keep.get(), JSC_TYPE_VALUE, function.get(), G_TYPE_NONE));
  }
  g_object_set_qdata_full(G_OBJECT(context), key, jsc_weak_value_new(function.get()), g_object_unref);
  return function;
}

namespace {

// Setting the elements one by one through the API wraps every number in an object of its own,
// which for a file of megabytes takes many seconds; loops run by the engine fill the array
// instead. The array is made at its full length: growing one as it fills copies it again and
// again. What is left is the array itself, 8 bytes an element, whose fresh pages the engine
// touches first. Counts come as arguments: a page may have replaced the typed arrays' length
// getter.
constexpr char kNewByteArray[] = "(function (count) { return new Array(count); })";
constexpr char kAppendBytes[] =
    "(function (list, piece, from, count) { for (var i = 0; i < count; i++) list[from + i] = piece[i]; })";

}  // namespace

std::size_t ScriptStringLength(JSCValue* value) {
  if (!jsc_value_is_string(value)) return 0;
  // A string's length is its own and no script can change it.
  GRef<JSCValue> length_of = ContextScriptFunction(jsc_value_get_context(value), "(function (s) { return s.length; })");
  if (!length_of) return 0;
  GRef<JSCValue> length(jsc_value_function_call(length_of.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
  return length && jsc_value_is_number(length.get()) ? static_cast<std::size_t>(jsc_value_to_double(length.get())) : 0;
}

ScriptByteArrayWriter::ScriptByteArrayWriter(JSCContext* context, std::size_t expected)
    : context_(context), expected_(expected) {
  GRef<JSCValue> make = ContextScriptFunction(context, kNewByteArray);
  append_ = ContextScriptFunction(context, kAppendBytes);
  if (!make || !append_) return;
  list_.reset(jsc_value_function_call(make.get(), G_TYPE_DOUBLE, static_cast<double>(expected), G_TYPE_NONE));
  if (!list_ || !jsc_value_is_array(list_.get())) {
    // An array larger than the engine can hold: no bytes, as for a file that cannot be read.
    jsc_context_clear_exception(context);
    list_.reset();
    return;
  }
  // A file that says it is empty may not be (those under /proc): pieces of a page at least.
  piece_.reset(jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8,
                                         std::clamp<std::size_t>(expected, 4096, kPieceSize)));
  gsize length = 0;
  void* data = piece_ ? jsc_value_typed_array_get_data(piece_.get(), &length) : nullptr;
  if (data != nullptr) room_ = std::span<std::uint8_t>(static_cast<std::uint8_t*>(data), length);
}

void ScriptByteArrayWriter::Append(std::size_t count) {
  count = std::min(count, room_.size());
  if (count == 0) return;
  GRef<JSCValue> ignored(jsc_value_function_call(append_.get(), JSC_TYPE_VALUE, list_.get(), JSC_TYPE_VALUE,
                                                 piece_.get(), G_TYPE_DOUBLE, static_cast<double>(count_),
                                                 G_TYPE_DOUBLE, static_cast<double>(count), G_TYPE_NONE));
  count_ += count;
}

GRef<JSCValue> ScriptByteArrayWriter::Finish() {
  if (!list_ || !piece_) return GRef<JSCValue>(jsc_value_new_array(context_, G_TYPE_NONE));
  // Fewer bytes came than expected (the file shrank): the array's own length drops the rest.
  if (count_ != expected_) {
    GRef<JSCValue> length(jsc_value_new_number(context_, static_cast<double>(count_)));
    jsc_value_object_set_property(list_.get(), "length", length.get());
  }
  return list_;
}

GRef<JSCValue> NewScriptByteArray(JSCContext* context, std::span<const std::uint8_t> bytes) {
  ScriptByteArrayWriter writer(context, bytes.size());
  for (std::size_t done = 0; done < bytes.size() && !writer.room().empty();) {
    const std::size_t count = std::min(writer.room().size(), bytes.size() - done);
    std::memcpy(writer.room().data(), bytes.data() + done, count);
    writer.Append(count);
    done += count;
  }
  return writer.Finish();
}

GRef<JSCValue> ScriptObjectKeyArray(JSCValue* object) {
  GRef<JSCValue> object_constructor = GlobalProperty(jsc_value_get_context(object), "Object");
  JSCValue* arguments[] = {object};
  return GRef<JSCValue>(jsc_value_object_invoke_methodv(object_constructor.get(), "keys", 1, arguments));
}

std::vector<std::string> ScriptObjectKeys(JSCValue* object) {
  std::vector<std::string> keys;
  GRef<JSCValue> list = ScriptObjectKeyArray(object);
  if (!list || !jsc_value_is_array(list.get())) return keys;
  GRef<JSCValue> length(jsc_value_object_get_property(list.get(), "length"));
  auto count = static_cast<guint>(jsc_value_to_double(length.get()));
  keys.reserve(count);
  for (guint i = 0; i < count; ++i) {
    GRef<JSCValue> key(jsc_value_object_get_property_at_index(list.get(), i));
    keys.push_back(ScriptStringToUtf8(key.get()));
  }
  return keys;
}

GRef<JSCValue> GetScriptProperty(JSCValue* object, std::string_view name) {
  // A C string can carry the name when it holds no NUL and is well-formed UTF-8.
  if (g_utf8_validate_len(name.data(), name.size(), nullptr)) {
    std::string c_name(name);
    return GRef<JSCValue>(jsc_value_object_get_property(object, c_name.c_str()));
  }
  // The GLib call takes a C string; such a name goes through Reflect.get instead.
  JSCContext* context = jsc_value_get_context(object);
  GRef<JSCValue> key = NewScriptString(context, name);
  GRef<JSCValue> reflect = GlobalProperty(context, "Reflect");
  JSCValue* arguments[] = {object, key.get()};
  return GRef<JSCValue>(jsc_value_object_invoke_methodv(reflect.get(), "get", 2, arguments));
}

void DefineScriptProperty(JSCValue* object, std::string_view name, JSCValue* value,
                          JSCValuePropertyFlags flags) {
  // A C string can carry the name when it holds no NUL and is well-formed UTF-8.
  if (g_utf8_validate_len(name.data(), name.size(), nullptr)) {
    std::string c_name(name);
    jsc_value_object_define_property_data(object, c_name.c_str(), flags, value);
    return;
  }
  // The GLib call takes a C string; such a name goes through Object.defineProperty instead.
  JSCContext* context = jsc_value_get_context(object);
  GRef<JSCValue> descriptor(jsc_value_new_object(context, nullptr, nullptr));
  GRef<JSCValue> yes(jsc_value_new_boolean(context, TRUE));
  GRef<JSCValue> no(jsc_value_new_boolean(context, FALSE));
  auto flag = [&](JSCValuePropertyFlags bit) { return (flags & bit) ? yes.get() : no.get(); };
  jsc_value_object_define_property_data(descriptor.get(), "value", kPlainProperty, value);
  jsc_value_object_define_property_data(descriptor.get(), "writable", kPlainProperty,
                                        flag(JSC_VALUE_PROPERTY_WRITABLE));
  jsc_value_object_define_property_data(descriptor.get(), "enumerable", kPlainProperty,
                                        flag(JSC_VALUE_PROPERTY_ENUMERABLE));
  jsc_value_object_define_property_data(descriptor.get(), "configurable", kPlainProperty,
                                        flag(JSC_VALUE_PROPERTY_CONFIGURABLE));
  GRef<JSCValue> key = NewScriptString(context, name);
  GRef<JSCValue> object_constructor = GlobalProperty(context, "Object");
  JSCValue* arguments[] = {object, key.get(), descriptor.get()};
  GRef<JSCValue> ignored(
      jsc_value_object_invoke_methodv(object_constructor.get(), "defineProperty", 3, arguments));
}

}  // namespace duvo3
