#include "host/renderer/main_history.h"

#include <cmath>

#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/messaging/frame_load_message.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_exception_scope.h"

namespace duvo3 {

namespace {

// What the wrappers call is taken before any page script runs, and the telling function is
// reachable only through their closures. go()'s count is read once, as the engine reads a
// long (a missing or non-numeric one is 0, a reload, which goes into no entry), and handed on.
inline constexpr const char kWrapHistory[] = R"JS((function (tell) {
  var proto = History.prototype;
  var apply = Reflect.apply;
  var define = Object.defineProperty;
  var describe = Object.getOwnPropertyDescriptor;
  function wrap(name, fixed) {
    var original = describe(proto, name);
    if (!original || typeof original.value !== 'function') return;
    var method = original.value;
    var wrapper = {[name]: function () {
      var count = fixed;
      var rest = arguments;
      if (fixed === 0 && arguments.length > 0) {
        count = arguments[0] | 0;
        rest = [count];
      }
      if (count !== 0) tell(count);
      return apply(method, this, rest);
    }}[name];
    define(proto, name, {value: wrapper, writable: original.writable, enumerable: original.enumerable,
                         configurable: original.configurable});
  }
  wrap('back', -1);
  wrap('forward', 1);
  wrap('go', 0);
}))JS";

void OnMainHistory(double count, gpointer data) {
  GuardCallback("OnMainHistory", [&] {
    WebKitWebPage* page = PageOfId(GPOINTER_TO_INT(data));
    // A long, as the wrapper read it.
    if (page == nullptr || !std::isfinite(count) || std::fabs(count) > G_MAXINT32) return;
    // Through the engine, as the navigation's decision goes: the view has it first.
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(kMainHistoryName,
                                g_variant_new(kMainHistoryParameterType, static_cast<gint32>(count))),
        nullptr, nullptr, nullptr);
  });
}

}  // namespace

void TellMainHistoryCalls(JSCContext* context, WebKitWebPage* page) {
  if (context == nullptr || page == nullptr) return;
  ScriptExceptionScope scope(context);
  GRef<JSCValue> wrap(jsc_context_evaluate(context, kWrapHistory, -1));
  if (scope.Failed() || !wrap || !jsc_value_is_function(wrap.get())) return;
  GRef<JSCValue> tell(jsc_value_new_function(
      context, nullptr, G_CALLBACK(OnMainHistory),
      GINT_TO_POINTER(static_cast<int>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE, 1,
      G_TYPE_DOUBLE));
  GRef<JSCValue> ignored(jsc_value_function_call(wrap.get(), JSC_TYPE_VALUE, tell.get(), G_TYPE_NONE));
}

}  // namespace duvo3
