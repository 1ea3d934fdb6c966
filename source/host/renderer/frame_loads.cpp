/*
 * Tells the host about frames' documents and loads through the page's own message path.
 * WatchFrameLoad sends a frame-document message at once, and for a frame other than the main one
 * adds a load listener to the frame's global object. That listener's trusted load event sends the
 * frame's load end with the same URL. WatchSilentFrames runs a script in the context that reports
 * each iframe or frame whose sandbox lacks allow-scripts, both those present now and those added
 * or changed later. Both callbacks look their page up by id when the event comes, so a page gone
 * by then is told nothing.
 */
#include "host/renderer/frame_loads.h"

#include "host/renderer/page_transport.h"
#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/messaging/frame_load_message.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_exception_scope.h"

namespace duvo3 {

namespace {

// The data of one frame's load listener. The listener's function owns it, and its destroy notify
// frees it when the engine drops the function.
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
    // Looked up by id on each event rather than held, so a page closed before the load sends
    // nothing.
    WebKitWebPage* page = PageOfId(frame->pageId);
    if (page == nullptr) return;
    SendPageMessageToHost(page, kFrameLoadEndName,
                          g_variant_new(kFrameLoadEndParameterType, frame->url.c_str()));
  });
}

// `shown` is the URL the script reports. For example, sandbox="allow-forms" with a srcdoc
// attribute gives "about:srcdoc", while sandbox="allow-scripts allow-forms" or no sandbox
// attribute reports nothing.
void OnSilentFrame(const char* shown, gpointer data) {
  GuardCallback("OnSilentFrame", [&] {
    WebKitWebPage* page = PageOfId(GPOINTER_TO_INT(data));
    if (page == nullptr || shown == nullptr) return;
    SendPageMessageToHost(page, kSilentFrameName, g_variant_new(kSilentFrameParameterType, shown));
  });
}

// Takes what it uses before the page's scripts run; a page that meddles with the document's
// elements later can hide only its own frames, whose loads its own origin answers for anyway.
inline constexpr const char kWatchSilentFrames[] = R"JS((function () {
  var Observer = MutationObserver;
  var observe = Observer.prototype.observe;
  var select = Document.prototype.querySelectorAll;
  var selectIn = Element.prototype.querySelectorAll;
  var attribute = Element.prototype.getAttribute;
  var has = Element.prototype.hasAttribute;
  var scripted = /(^|\s)allow-scripts(\s|$)/i;
  return function (tell) {
    function check(element) {
      var name = element.localName;
      if (name !== 'iframe' && name !== 'frame') return;
      var sandbox = attribute.call(element, 'sandbox');
      if (sandbox === null || scripted.test(sandbox)) return;
      tell(has.call(element, 'srcdoc') ? 'about:srcdoc' : (attribute.call(element, 'src') || 'about:blank'));
    }
    function look(node) {
      if (!node || node.nodeType !== 1) return;
      check(node);
      var inside = selectIn.call(node, 'iframe,frame');
      for (var i = 0; i < inside.length; i++) check(inside[i]);
    }
    var seen = select.call(document, 'iframe,frame');
    for (var i = 0; i < seen.length; i++) check(seen[i]);
    observe.call(new Observer(function (records) {
      for (var r = 0; r < records.length; r++) {
        var record = records[r];
        if (record.type === 'attributes') check(record.target);
        for (var n = 0; n < record.addedNodes.length; n++) look(record.addedNodes[n]);
      }
    }), document, {childList: true, subtree: true, attributes: true,
                   attributeFilter: ['sandbox', 'src', 'srcdoc']});
  };
})())JS";

}  // namespace

void WatchSilentFrames(JSCContext* context, WebKitWebPage* page) {
  if (context == nullptr || page == nullptr) return;
  ScriptExceptionScope scope(context);
  GRef<JSCValue> watch(jsc_context_evaluate(context, kWatchSilentFrames, -1));
  // If the evaluation throws or yields no function, the document stays unwatched.
  if (scope.Failed() || !watch || !jsc_value_is_function(watch.get())) return;
  // The one string argument becomes OnSilentFrame's `shown`, and the page id rides along as user
  // data.
  GRef<JSCValue> tell(jsc_value_new_function(
      context, nullptr, G_CALLBACK(OnSilentFrame),
      GINT_TO_POINTER(static_cast<int>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE, 1,
      G_TYPE_STRING));
  // The result is unused: the call's effect is the observer it installs. That observer reports
  // again on each matching attribute change or insertion, so one frame may be reported more than
  // once.
  GRef<JSCValue> ignored(jsc_value_function_call(watch.get(), JSC_TYPE_VALUE, tell.get(), G_TYPE_NONE));
}

void WatchFrameLoad(JSCContext* context, WebKitWebPage* page, std::uint64_t frameId,
                    const std::string& url, const std::string& origin, bool mainFrame) {
  if (context == nullptr || page == nullptr) return;
  // Sent the same way as its load end, which therefore comes after it.
  SendPageMessageToHost(page, kFrameDocumentName,
                        g_variant_new(kFrameDocumentParameterType, url.c_str(),
                                      static_cast<guint64>(frameId), origin.c_str(),
                                      static_cast<gboolean>(mainFrame)));
  // The main frame gets its document message but no load listener here.
  if (mainFrame) return;
  // Freed by the destroy notify below, not here.
  auto* frame = new WatchedFrame{static_cast<int>(webkit_web_page_get_id(page)), url};
  GRef<JSCValue> listener(jsc_value_new_function(
      context, nullptr, G_CALLBACK(OnFrameLoad), frame,
      [](gpointer data) { delete static_cast<WatchedFrame*>(data); }, G_TYPE_NONE, 1,
      JSC_TYPE_VALUE));
  GRef<JSCValue> global(jsc_context_get_global_object(context));
  // Added to the frame's window, so it hears that window's own load event.
  GRef<JSCValue> result(jsc_value_object_invoke_method(global.get(), "addEventListener",
                                                       G_TYPE_STRING, "load", JSC_TYPE_VALUE,
                                                       listener.get(), G_TYPE_NONE));
}

}  // namespace duvo3
