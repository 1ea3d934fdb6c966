#include "host/renderer/events/form_bodies.h"

#include <string>

#include "lib/base/callback_guard.h"
#include "lib/messaging/form_body_message.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The form's fields are read in a world of the host's own: the page's scripts cannot change
// what the form's accessors or FormData give there. The form's own attributes are read through
// the prototype, since a field named "action" or "method" hides them on the form. The body is
// what the engine sends for such a form: each field's name and value (a file field's file
// name) with line ends as CR LF, urlencoded in UTF-8. Null for a form that posts no urlencoded
// body.
constexpr const char* kFormBodyScript = R"JS((function (form) {
  var proto = HTMLFormElement.prototype;
  function read(name) { return Object.getOwnPropertyDescriptor(proto, name).get.call(form); }
  if (String(read('method')).toLowerCase() !== 'post' ||
      String(read('enctype')).toLowerCase() !== 'application/x-www-form-urlencoded') {
    return null;
  }
  function lines(text) { return String(text).replace(/\r\n|\r|\n/g, '\r\n'); }
  var body = new URLSearchParams();
  new FormData(form).forEach(function (value, name) {
    body.append(lines(name), lines(typeof value === 'string' ? value : value.name));
  });
  return [read('action'), body.toString()];
}))JS";

WebKitScriptWorld* FormWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("duvo3-forms");
  return world;
}

void OnWillSubmitForm(WebKitWebFormManager*, JSCValue* form, WebKitFrame*, WebKitFrame*,
                      gpointer page) {
  GuardCallback("OnWillSubmitForm", [&] {
    if (form == nullptr || !jsc_value_is_object(form)) return;
    JSCContext* context = jsc_value_get_context(form);
    GRef<JSCValue> read = ContextScriptFunction(context, kFormBodyScript);
    if (!read || !jsc_value_is_function(read.get())) return;
    GRef<JSCValue> found(jsc_value_function_call(read.get(), JSC_TYPE_VALUE, form, G_TYPE_NONE));
    jsc_context_clear_exception(context);
    if (!found || !jsc_value_is_array(found.get())) return;
    GRef<JSCValue> action(jsc_value_object_get_property_at_index(found.get(), 0));
    GRef<JSCValue> body(jsc_value_object_get_property_at_index(found.get(), 1));
    if (!action || !body || !jsc_value_is_string(action.get()) || !jsc_value_is_string(body.get())) return;
    GCharPtr actionText(jsc_value_to_string(action.get()));
    GCharPtr bodyText(jsc_value_to_string(body.get()));
    GVariant* parameters = g_variant_new(kFormBodyParameterType, actionText.get(), bodyText.get());
    // Through the engine, not the page's own channel: the form's request goes out after this,
    // so the view has the body before the answer to it (and any download that answer starts).
    webkit_web_page_send_message_to_view(static_cast<WebKitWebPage*>(page),
                                         webkit_user_message_new(kFormBodyMessageName, parameters), nullptr,
                                         nullptr, nullptr);
  });
}

}  // namespace

void ReportFormBodies(WebKitWebPage* page) {
  if (page == nullptr) return;
  WebKitWebFormManager* forms = webkit_web_page_get_form_manager(page, FormWorld());
  if (forms != nullptr) g_signal_connect(forms, "will-submit-form", G_CALLBACK(OnWillSubmitForm), page);
}

}  // namespace duvo3
