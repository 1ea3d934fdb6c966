/*
 * Exposes an XlsFile to scripts as the `xls` object. Each script method is listed with its
 * argument check, and its body reads the call's arguments, calls the matching XlsFile operation
 * and wraps the result as a script value. Every body runs through OnFile on the object's own
 * XlsFile, which turns an XlsError into a ScriptError with the same text. The method table is
 * built once, on the first call of ScriptKind.
 */
#include "services/renderer/xls_object.h"

#include <optional>

#include "lib/base/files.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

using Method = ScriptMethod<XlsObject>;

GRef<JSCValue> Boolean(JSCContext* context, bool value) {
  return GRef<JSCValue>(jsc_value_new_boolean(context, value));
}

std::string TextArgument(const ScriptCall& call, std::size_t index) {
  return ScriptStringToUtf8(call.arguments[index]);
}

// The table's kInt check runs before this body, so the argument here is already an integer.
int IntArgument(const ScriptCall& call, std::size_t index) { return jsc_value_to_int32(call.arguments[index]); }

ScriptCallResult OpenFile(XlsFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(Boolean(call.context, OpenScriptWorkbook(file, TextArgument(call, 0))));
}

ScriptCallResult CloseFile(XlsFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(Boolean(call.context, file.closeFile()));
}

ScriptCallResult WriteData(XlsFile& file, const ScriptCall& call) {
  // When JsValueToJsonWithin gives no value, the call throws kParamsInvalid before the workbook is
  // touched.
  const std::optional<Json::Value> rows = JsValueToJsonWithin(call.arguments[1], kMaxArgumentTextBytes);
  if (!rows) return ScriptCallResult::Throw(kParamsInvalid);
  const bool written = file.writeData(TextArgument(call, 0), *rows);
  return ScriptCallResult::Return(Boolean(call.context, written));
}

ScriptCallResult ReadData(XlsFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(JsonToJsValue(call.context, file.readData(TextArgument(call, 0))));
}

ScriptCallResult ReadLine(XlsFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(JsonToJsValue(call.context, file.readLine(IntArgument(call, 0))));
}

ScriptCallResult GetRowCount(XlsFile& file, const ScriptCall& call) {
  // The row count becomes a script number.
  return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_number(call.context, file.getRowCount())));
}

ScriptCallResult SelectSheetByIndex(XlsFile& file, const ScriptCall& call) {
  return ScriptCallResult::Return(Boolean(call.context, file.selectSheetByIndex(IntArgument(call, 0))));
}

// The workbook's texts reach the script as they are.
template <ScriptCallResult (*Body)(XlsFile&, const ScriptCall&)>
ScriptCallResult OnFile(XlsObject& object, const ScriptCall& call) {
  try {
    return Body(object.file(), call);
  } catch (const XlsError& error) {
    // Only XlsError is turned into a ScriptError here; any other exception passes through as it
    // is.
    throw ScriptError(error.what());
  }
}

}  // namespace

const ScriptObjectKind<XlsObject>& XlsObject::ScriptKind() {
  // A function-local static is initialised once, on first use, and C++ makes that initialisation
  // thread-safe.
  static const ScriptObjectKind<XlsObject> kind = [] {
    using A = ArgType;
    ScriptObjectKind<XlsObject> made = NewServiceKind<XlsObject>(KindWord(kKind));
    made.methods = {
        Method{"openFile", ArgCheck::Exactly({A::kString}), &OnFile<&OpenFile>},
        Method{"closeFile", ArgCheck::None(), &OnFile<&CloseFile>},
        Method{"writeData", ArgCheck::Exactly({A::kString, A::kArray}), &OnFile<&WriteData>},
        Method{"readData", ArgCheck::Exactly({A::kString}), &OnFile<&ReadData>},
        Method{"readLine", ArgCheck::Exactly({A::kInt}), &OnFile<&ReadLine>},
        Method{"getRowCount", ArgCheck::None(), &OnFile<&GetRowCount>},
        Method{"selectSheetByIndex", ArgCheck::Exactly({A::kInt}), &OnFile<&SelectSheetByIndex>},
    };
    return made;
  }();
  return kind;
}

}  // namespace duvo3
