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

DocumentReader& Reader() {
  static DocumentReader reader;
  return reader;
}

}  // namespace

std::string ReadInContext(JSCContext* context, MainFrameRead what, bool keepFunction) {
  GRef<JSCValue> read = keepFunction ? ContextScriptFunction(context, ReadFunction(what))
                                     : GRef<JSCValue>(jsc_context_evaluate(context, ReadFunction(what), -1));
  GRef<JSCValue> value;
  if (read && jsc_value_is_function(read.get())) value.reset(jsc_value_function_call(read.get(), G_TYPE_NONE));
  if (jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    return std::string();
  }
  return value && jsc_value_is_string(value.get()) ? ScriptStringToUtf8(value.get()) : std::string();
}

std::optional<std::string> ReadMainFrame(int browserId, MainFrameRead what) {
  if (JSCContext* context = MainFrameContext(browserId)) return ReadInContext(context, what, true);
  // The address of any document is the browser process's to tell.
  if (what == MainFrameRead::kUrl || !Reader()) return std::nullopt;
  return Reader()(browserId, what);
}

void SetDocumentReader(DocumentReader reader) { Reader() = std::move(reader); }

}  // namespace duvo3
