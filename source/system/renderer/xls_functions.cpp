#include "system/renderer/xls_functions.h"

#include <optional>

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/script/call_arguments.h"
#include "lib/script/script_json.h"
#include "services/renderer/xls_file.h"

namespace duvo3 {

ScriptCallResult ExportToXlsBody(SystemFunctionsState&, const ScriptCall& call) {
  using namespace system_call;
  // Only a text that starts like a JSON document gives rows; any other writes none and fails
  // in the range it makes. Rows too large to pass on are refused before an office starts.
  const std::optional<Json::Value> rows =
      IsStringAt(call, 0) ? std::optional<Json::Value>(ParseJsonText(TextArg(call, 0)))
                          : JsValueToJsonWithin(call.arguments[0], kMaxArgumentTextBytes);
  if (!rows) return ScriptCallResult::Throw(kParamsInvalid);
  // A workbook of its own for this export: leaving here ends its helper and office, whether
  // the export was saved or failed.
  XlsFile file;
  try {
    OpenScriptWorkbook(file, TextArg(call, 1));
    file.writeData("A1", *rows);
    return BoolResult(call, file.closeFile());
  } catch (const XlsError& error) {
    return ScriptCallResult::Throw(error.what());
  }
}

}  // namespace duvo3
