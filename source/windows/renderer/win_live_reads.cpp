#include "windows/renderer/win_live_reads.h"

#include "host/renderer/api/frame_script.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The document's own accessors: what the page shows, not what was first loaded. Functions made
// once per context: a live read is answered without compiling its script again.
const char* ReadFunction(MainFrameRead what) {
  switch (what) {
    case MainFrameRead::kSource:
      return "(function () { return document.documentElement ? document.documentElement.outerHTML : ''; })";
    case MainFrameRead::kText:
      return "(function () { return document.documentElement ? document.documentElement.innerText : ''; })";
    case MainFrameRead::kUrl: return "(function () { return document.URL; })";
  }
  return "(function () { return ''; })";
}

}  // namespace

std::optional<std::string> ReadMainFrame(int browserId, MainFrameRead what) {
  JSCContext* context = MainFrameContext(browserId);
  if (context == nullptr) return std::nullopt;
  GRef<JSCValue> read = ContextScriptFunction(context, ReadFunction(what));
  GRef<JSCValue> value;
  if (read && jsc_value_is_function(read.get())) value.reset(jsc_value_function_call(read.get(), G_TYPE_NONE));
  if (jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    return std::string();
  }
  return value && jsc_value_is_string(value.get()) ? ScriptStringToUtf8(value.get()) : std::string();
}

}  // namespace duvo3
