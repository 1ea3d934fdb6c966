#include "host/renderer/events/form_bodies.h"

#include <string>

#include "host/renderer/web_extension.h"
#include "lib/base/callback_guard.h"
#include "lib/messaging/form_body_message.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_value.h"

namespace duvo3 {

namespace {

// The form's entry list as the engine built it for the submission (the event's FormData:
// the submitting button's field and what the page's own formdata listeners added included),
// read in a world of the host's own, where the page's scripts cannot change what the form's
// accessors or FormData give. The form's own attributes are read through the prototype, since
// a field named "action" or "method" hides them on the form; a submitting button's formaction
// and formenctype (its submit event comes just before) win over them. The fields go as the form
// has them (a file field's file name and type); the host encodes them as the engine does, since
// a multipart body's boundary is in the request's headers only. Texts go well formed, as the
// engine encodes them. Null for a submit event, which only notes the button, on the world's
// global object: it is the host's alone.
//
// The engine fires the event for a page's own entry list too (new FormData(form)), which posts
// nothing: that one is told apart by the constructor on the call stack (the world's own Error,
// whose stack limit the page cannot lower), and costs the page no more than a look at the
// stack. Fields that cost more than `bound` characters in all, each its texts' length and
// `cost` besides, are not read: the host gets null for them (the form's POST then has no body
// to give), so a large field or a flood of empty ones costs a submission only a count of its
// entry list.
constexpr const char* kFormFieldsScript = R"JS((function (event, bound, cost) {
  var form = event.target;
  if (!(form instanceof HTMLFormElement)) return null;
  if (event.type === 'submit') {
    globalThis.duvo3Submitted = event.defaultPrevented ? null : {form: form, by: event.submitter || null};
    return null;
  }
  if (!(event.formData instanceof FormData)) return null;
  if (/^FormData@\[native code\]$/m.test(String(new Error().stack))) return null;
  var submitted = globalThis.duvo3Submitted;
  var by = submitted && submitted.form === form ? submitted.by : null;
  globalThis.duvo3Submitted = null;
  var proto = HTMLFormElement.prototype;
  function read(name, buttonName) {
    if (by && by.hasAttribute(buttonName.toLowerCase())) return by[buttonName];
    return Object.getOwnPropertyDescriptor(proto, name).get.call(form);
  }
  function text(value) {
    value = String(value);
    return typeof value.toWellFormed === 'function' ? value.toWellFormed() : value;
  }
  var length = 0;
  event.formData.forEach(function (value, name) {
    length += cost + name.length + (typeof value === 'string' ? value.length : value.name.length + value.type.length);
  });
  var fields = [];
  if (length <= bound) {
    event.formData.forEach(function (value, name) {
      var file = typeof value !== 'string';
      fields.push([text(name), text(file ? value.name : value), file, file ? text(value.type) : '']);
    });
  }
  return [read('action', 'formAction'), String(read('enctype', 'formEnctype')).toLowerCase(),
          length <= bound ? JSON.stringify(fields) : 'null'];
}))JS";

}  // namespace

std::optional<std::array<std::string, 3>> PostedFormTexts(JSCValue* event) {
  JSCContext* context = jsc_value_get_context(event);
  GRef<JSCValue> read = ContextScriptFunction(context, kFormFieldsScript);
  if (!read || !jsc_value_is_function(read.get())) return std::nullopt;
  GRef<JSCValue> found(jsc_value_function_call(read.get(), JSC_TYPE_VALUE, event, G_TYPE_DOUBLE,
                                               static_cast<double>(kFormFieldsBound), G_TYPE_DOUBLE,
                                               static_cast<double>(kFormFieldCost), G_TYPE_NONE));
  jsc_context_clear_exception(context);
  if (!found || !jsc_value_is_array(found.get())) return std::nullopt;
  std::array<std::string, 3> texts;
  for (guint i = 0; i < 3; ++i) {
    GRef<JSCValue> item(jsc_value_object_get_property_at_index(found.get(), i));
    if (!item || !jsc_value_is_string(item.get())) return std::nullopt;
    texts[i] = TakeGChar(jsc_value_to_string(item.get()));
  }
  return texts;
}

namespace {

WebKitScriptWorld* FormWorld() {
  static WebKitScriptWorld* world = webkit_script_world_new_with_name("duvo3-forms");
  return world;
}

// A form's entry list is built, and its "formdata" event fired, as the form is submitted, before
// its navigation is decided (also for a form that posts into a new window, where the engine
// tells the form's submission nowhere else). The host takes the fields only for a POST
// navigation to the form's URL.
void OnFormData(JSCValue* event, gpointer data) {
  GuardCallback("OnFormData", [&] {
    if (event == nullptr || !jsc_value_is_object(event)) return;
    GRef<JSCValue> trusted(jsc_value_object_get_property(event, "isTrusted"));
    if (!trusted || !jsc_value_to_boolean(trusted.get())) return;
    WebKitWebPage* page = PageOfId(GPOINTER_TO_INT(data));
    if (page == nullptr) return;
    std::optional<std::array<std::string, 3>> texts = PostedFormTexts(event);
    if (!texts) return;
    GVariant* parameters = g_variant_new(kFormBodyParameterType, (*texts)[0].c_str(),
                                         (*texts)[1].c_str(), (*texts)[2].c_str());
    // Through the engine, as the navigation's decision goes: the view has the fields first.
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kFormBodyMessageName, parameters),
                                         nullptr, nullptr, nullptr);
  });
}

// Every frame's new document gets the listener in the host's world.
void OnFormWorldCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  GuardCallback("OnFormWorldCleared", [&] {
    GRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    if (!context) return;
    GRef<JSCValue> listener(jsc_value_new_function(
        context.get(), nullptr, G_CALLBACK(OnFormData),
        GINT_TO_POINTER(static_cast<int>(webkit_web_page_get_id(page))), nullptr, G_TYPE_NONE, 1,
        JSC_TYPE_VALUE));
    GRef<JSCValue> global(jsc_context_get_global_object(context.get()));
    for (const char* type : {"submit", "formdata"}) {
      GRef<JSCValue> result(jsc_value_object_invoke_method(global.get(), "addEventListener",
                                                           G_TYPE_STRING, type, JSC_TYPE_VALUE,
                                                           listener.get(), G_TYPE_NONE));
    }
    jsc_context_clear_exception(context.get());
  });
}

}  // namespace

void ReportFormBodies() {
  // Once: the world is the process's, and its signal comes for every frame of every page.
  static const gulong handler =
      g_signal_connect(FormWorld(), "window-object-cleared", G_CALLBACK(OnFormWorldCleared), nullptr);
  (void)handler;
}

}  // namespace duvo3
