#include "windows/renderer/win_live_reads.h"

#include "host/renderer/api/frame_script.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The document's own accessors: what the page shows, not what was first loaded.
const char* ReadScript(MainFrameRead what) {
  switch (what) {
    case MainFrameRead::kSource: return "document.documentElement ? document.documentElement.outerHTML : ''";
    case MainFrameRead::kText: return "document.documentElement ? document.documentElement.innerText : ''";
    case MainFrameRead::kUrl: return "document.URL";
  }
  return "''";
}

}  // namespace

std::optional<std::string> ReadMainFrame(int browserId, MainFrameRead what) {
  JSCContext* context = MainFrameContext(browserId);
  if (context == nullptr) return std::nullopt;
  GRef<JSCValue> value(jsc_context_evaluate(context, ReadScript(what), -1));
  if (jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    return std::string();
  }
  return value && jsc_value_is_string(value.get()) ? ScriptStringToUtf8(value.get()) : std::string();
}

}  // namespace duvo3
