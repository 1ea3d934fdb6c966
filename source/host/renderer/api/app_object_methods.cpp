// The branches of dapp's methods for the shared values.
#include <locale>
#include <sstream>

#include "host/common/shared_document.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_methods.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/script_error.h"
#include "host/renderer/api/stored_value.h"
#include "lib/base/text.h"
#include "lib/script/script_json.h"
#include "lib/script/script_value.h"

namespace duvo3 {

std::string ValueToStoredText(JSCValue* value) {
  if (jsc_value_is_string(value)) return ScriptStringToUtf8(value);
  if (jsc_value_is_boolean(value)) return jsc_value_to_boolean(value) ? "true" : "false";
  if (IsScriptInt32(value)) return std::to_string(jsc_value_to_int32(value));
  if (jsc_value_is_number(value)) {
    // Whatever the process's locale says, a stored number reads the same in every page.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << jsc_value_to_double(value);
    return out.str();
  }
  return {};
}

namespace app_branch {

namespace {

// The name argument of the shared values' methods.
std::string Name(CallFrame& frame) { return frame.StringArgument(0); }

}  // namespace

// ---- Shared values: none of them sends a message, the store lives in the shared registry ----

void PutObj(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(app.state()->customObjects().PutObj(Name(frame), frame.Argument(1), frame.browserId));
}

void GetObj(AppObject& app, CallFrame& frame) {
  frame.Return(app.state()->customObjects().GetObj(frame.context, Name(frame), frame.browserId,
                                                         app.customFunctionHandler()));
}

void RemoveObj(AppObject& app, CallFrame& frame) {
  frame.ReturnBool(app.state()->customObjects().RemoveObj(Name(frame), frame.browserId));
}

void PutStr(AppObject& app, CallFrame& frame) {
  // Every UTF-16 unit takes a byte at least in the store's text: a longer string cannot fit, and
  // converting one of hundreds of megabytes first would take the process's memory many times.
  if (ScriptStringLength(frame.Argument(1)) >= kSharedDocumentBytes) {
    frame.ReturnBool(false);
    return;
  }
  frame.ReturnBool(app.state()->customObjects().PutStr(Name(frame), ValueToStoredText(frame.Argument(1))));
}

void GetStr(AppObject& app, CallFrame& frame) { frame.ReturnString(app.state()->customObjects().GetStr(Name(frame))); }

void RemoveStr(AppObject& app, CallFrame& frame) { frame.ReturnBool(app.state()->customObjects().RemoveStr(Name(frame))); }

}  // namespace app_branch

}  // namespace duvo3
