/*
 * Exposes a RegObject's RegistryKey to page script as three properties and ten methods, each a
 * small adapter that unwraps the arguments, calls one RegistryKey member and wraps its result as a
 * script value. Names and paths go in as UTF-16, and results come back as script strings or as
 * values built from JSON. A write takes three steps: RegistryTypeOfCall picks the type,
 * RegistryDataText turns the value into code-page text, and RegistryKey::Write turns that text
 * into registry bytes. The type and text helpers are declared in the header, so other registry
 * functions can share them.
 */
#include "services/renderer/reg_object.h"

#include <cmath>

#include "services/renderer/transfer_task_members.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Property = ScriptProperty<RegObject>;
using Method = ScriptMethod<RegObject>;

// A script text as the registry takes names and paths: through the code page into UTF-16.
std::u16string WideArgument(const ScriptCall& call, std::size_t index) {
  // The UTF-8 is normalized before the code-page conversion.
  return AnsiToWide(NormalizeUtf8(ScriptStringToUtf8(call.arguments[index])));
}

ScriptCallResult Boolean(const ScriptCall& call, bool value) {
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, value)));
}

// The script's ToUint32 of a number.
std::uint32_t ToUint32(double number) {
  if (!std::isfinite(number)) return 0;
  // fmod keeps the sign of its dividend, so a negative remainder is moved up by 2^32. For example,
  // -1 gives 4294967295 and 4294967297 gives 1; NaN and the infinities give 0.
  const double wrapped = std::fmod(std::trunc(number), 4294967296.0);
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(wrapped < 0 ? wrapped + 4294967296.0 : wrapped));
}

// ---- Properties ----

template <const std::string& (RegistryKey::*Field)() const>
ScriptCallResult Text(RegObject& object, JSCContext* context, const std::string&) {
  // One getter serves the name, rootKey and currentPath properties by taking the RegistryKey
  // accessor as a pointer to member. The property name argument is not used.
  return ScriptCallResult::Return(NewScriptString(context, (object.key().*Field)()));
}

std::optional<std::string> SetRootKey(RegObject& object, JSCContext*, const std::string&, JSCValue* value) {
  // The name is stored as written and not checked here. An unknown root only makes later opens
  // fail.
  object.key().SetRootName(WrittenString(value));
  return std::nullopt;
}

// ---- Methods ----

template <bool (RegistryKey::*Operation)(const std::u16string&)>
ScriptCallResult WithPath(RegObject& object, const ScriptCall& call) {
  // Shared by openKey, createKey, deleteKey and delete; each one's boolean outcome goes back as a
  // script boolean.
  return Boolean(call, (object.key().*Operation)(WideArgument(call, 0)));
}

ScriptCallResult CloseKey(RegObject& object, const ScriptCall&) {
  object.key().CloseKey();
  return {};
}

ScriptCallResult Read(RegObject& object, const ScriptCall& call) {
  // A text comes well-formed and without NUL, straight from the stored UTF-16, and goes over as
  // it is: a value of megabytes is neither copied into JSON nor walked again.
  const RegistryReading value = object.key().ReadForScript(WideArgument(call, 0));
  if (const std::string* text = std::get_if<std::string>(&value)) {
    return ScriptCallResult::Return(NewScriptString(call.context, *text));
  }
  // Any other reading is JSON: a byte array, a signed DWORD, or null for a missing value or a type
  // with no reading.
  return ScriptCallResult::Return(JsonToJsValue(call.context, std::get<Json::Value>(value)));
}

ScriptCallResult Write(RegObject& object, const ScriptCall& call) {
  // The third argument, when given, names the type. Otherwise the value implies one, and a value
  // that implies none (null, an object) gets kRegNone. An array with an element above 255 gives no
  // type and answers false without any write.
  const std::optional<std::uint32_t> type = RegistryTypeOfCall(call, 1, kRegNone);
  if (!type) return Boolean(call, false);
  const std::optional<std::string> data = RegistryDataText(call.arguments[1], *type);
  // The value's JSON text would pass the size limit or the nesting depth, so the call throws
  // instead of returning false.
  if (!data) return ScriptCallResult::Throw(kParamsInvalid);
  return Boolean(call, object.key().Write(WideArgument(call, 0), *data, *type));
}

ScriptCallResult GetDataInfo(RegObject& object, const ScriptCall& call) {
  return ScriptCallResult::Return(JsonToJsValue(call.context, object.key().GetDataInfo(WideArgument(call, 0))));
}

// The names travel as JSON text, so false and 0 arrive as the texts "false" and "0".
template <Json::Value (RegistryKey::*List)() const>
ScriptCallResult Names(RegObject& object, const ScriptCall& call) {
  const Json::Value names = ParseJsonText(NormalizeUtf8(JsonToText((object.key().*List)())));
  return ScriptCallResult::Return(JsonToJsValue(call.context, names));
}

}  // namespace

RegObject::RegObject(int browserId, std::string name)
    : ScriptWrapper(browserId, name), key_(std::move(name), kRegDefaultRoot) {}

const ScriptObjectKind<RegObject>& RegObject::ScriptKind() {
  // Built on the first call only; the static local is initialized once even if several threads
  // call at the same time. valueAndType accepts a name and a value, optionally followed by an
  // unsigned type.
  static const ScriptObjectKind<RegObject> kind = [] {
    using A = ArgType;
    const ArgCheck oneText = ArgCheck::Exactly({A::kString});
    const ArgCheck valueAndType =
        ArgCheck::Forms(ArgCheck::Op::kAtMost, 3, {{{A::kString, A::kAny}}, {{A::kString, A::kAny, A::kUint}}});
    ScriptObjectKind<RegObject> made = NewServiceKind<RegObject>(KindWord(kKind));
    made.properties = {
        Property{"name", &Text<&RegistryKey::name>, nullptr},
        Property{"rootKey", &Text<&RegistryKey::rootName>, &SetRootKey},
        Property{"currentPath", &Text<&RegistryKey::currentPath>, nullptr},
    };
    made.methods = {
        Method{"openKey", oneText, &WithPath<&RegistryKey::OpenKey>},
        Method{"closeKey", ArgCheck::None(), &CloseKey},
        Method{"createKey", oneText, &WithPath<&RegistryKey::CreateKey>},
        Method{"deleteKey", oneText, &WithPath<&RegistryKey::DeleteKey>},
        Method{"delete", oneText, &WithPath<&RegistryKey::DeleteValue>},
        Method{"read", oneText, &Read},
        Method{"write", valueAndType, &Write},
        Method{"getDataInfo", oneText, &GetDataInfo},
        Method{"getKeyNames", ArgCheck::None(), &Names<&RegistryKey::GetKeyNames>},
        Method{"getValueNames", ArgCheck::None(), &Names<&RegistryKey::GetValueNames>},
    };
    return made;
  }();
  return kind;
}

std::optional<std::uint32_t> ImpliedRegistryType(JSCValue* value, std::uint32_t otherwise) {
  // A number that is not an unsigned 32-bit integer (such as -1 or 1.5) is not a DWORD here and
  // falls through to `otherwise`.
  if (jsc_value_is_boolean(value) || IsScriptUint32(value)) return kRegDword;
  if (jsc_value_is_array(value)) {
    const GRef<JSCValue> length = GetScriptProperty(value, "length");
    const std::uint32_t count = ToUint32(jsc_value_to_double(length.get()));
    // Each element takes at least two bytes of the data's text: an array whose text could
    // never be passed on is not read here, its data is refused as a whole.
    if (count > kMaxArgumentTextBytes / 2) return kRegBinary;
    for (std::uint32_t i = 0; i < count; ++i) {
      GRef<JSCValue> element(jsc_value_object_get_property_at_index(value, i));
      if (jsc_value_is_object(element.get())) continue;
      // The cast to int32 lets a number that wraps past 2^31 through. For example, -1 becomes
      // 4294967295 and then -1 again, which passes and is written as byte 255, while 300 is
      // refused. A string element goes through the number conversion, so "300" is refused and
      // "abc" (NaN) reads as 0.
      if (static_cast<std::int32_t>(ToUint32(jsc_value_to_double(element.get()))) > 255) return std::nullopt;
    }
    return kRegBinary;
  }
  if (jsc_value_is_string(value)) {
    return ScriptStringToUtf8(value).find('\n') != std::string::npos ? kRegMultiSz : kRegSz;
  }
  return otherwise;
}

std::optional<std::uint32_t> RegistryTypeOfCall(const ScriptCall& call, std::size_t valueIndex,
                                                std::uint32_t otherwise) {
  // An explicit type is taken through ToUint32, so any type number is accepted here; a type with
  // no data form writes empty data.
  if (call.arguments.size() > valueIndex + 1) return ToUint32(jsc_value_to_double(call.arguments[valueIndex + 1]));
  return ImpliedRegistryType(call.arguments[valueIndex], otherwise);
}

std::optional<std::string> RegistryDataText(JSCValue* value, std::uint32_t type) {
  if (type == kRegDword) {
    // The JSON text would give the leading digits of "3e+09" and "true"/"false" no number.
    if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) ? "1" : "0";
    if (IsScriptUint32(value)) return std::to_string(static_cast<std::uint32_t>(jsc_value_to_double(value)));
  }
  // Every other case (texts, arrays, numbers for other types) becomes the value's JSON text, which
  // RegistryDataFromText parses or reads as its type needs.
  const std::optional<Json::Value> json = JsValueToJsonWithin(value, kMaxArgumentTextBytes);
  if (!json) return std::nullopt;
  return NormalizeUtf8(JsonToText(*json));
}

}  // namespace duvo3
