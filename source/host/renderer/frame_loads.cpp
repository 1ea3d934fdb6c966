#include "host/renderer/frame_loads.h"

#include "host/renderer/page_transport.h"
#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/messaging/frame_load_message.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

struct WatchedFrame {
  int pageId = 0;
  std::string url;
};

void OnFrameLoad(JSCValue* event, gpointer data) {
  GuardCallback("OnFrameLoad", [&] {
    const auto* frame = static_cast<const WatchedFrame*>(data);
    // Only the engine's own load event: a script may dispatch one of its own.
    if (event == nullptr || !jsc_value_is_object(event)) return;
    GRef<JSCValue> trusted(jsc_value_object_get_property(event, "isTrusted"));
    if (!trusted || !jsc_value_to_boolean(trusted.get())) return;
    WebKitWebPage* page = PageOfId(frame->pageId);
    if (page == nullptr) return;
    SendPageMessageToHost(page, kFrameLoadEndName,
                          g_variant_new(kFrameLoadEndParameterType, frame->url.c_str()));
  });
}

}  // namespace

void WatchFrameLoad(JSCContext* context, WebKitWebPage* page, std::uint64_t frameId,
                    const std::string& url) {
  if (context == nullptr || page == nullptr) return;
  // Sent the same way as its load end, which therefore comes after it.
  SendPageMessageToHost(page, kFrameDocumentName,
                        g_variant_new(kFrameDocumentParameterType, url.c_str(),
                                      static_cast<guint64>(frameId)));
  auto* frame = new WatchedFrame{static_cast<int>(webkit_web_page_get_id(page)), url};
  GRef<JSCValue> listener(jsc_value_new_function(
      context, nullptr, G_CALLBACK(OnFrameLoad), frame,
      [](gpointer data) { delete static_cast<WatchedFrame*>(data); }, G_TYPE_NONE, 1,
      JSC_TYPE_VALUE));
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  GRef<JSCValue> result(jsc_value_object_invoke_method(global.get(), "addEventListener",
                                                       G_TYPE_STRING, "load", JSC_TYPE_VALUE,
                                                       listener.get(), G_TYPE_NONE));
}

}  // namespace duvo3
