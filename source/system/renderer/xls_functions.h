// The system object's workbook function: its argument rule sits in the function table.
#pragma once

#include "lib/script/script_function.h"
#include "system/renderer/system_object.h"

namespace duvo3 {

// Writes the rows (JSON text or an array) from A1 of a workbook at the path and saves it: an
// existing file in place, a new one in the 97-2003 format. The workbook's office ends in every
// case.
ScriptCallResult ExportToXlsBody(SystemFunctionsState&, const ScriptCall& call);

}  // namespace duvo3
