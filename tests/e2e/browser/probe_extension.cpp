// The host's web extension with a probe for the test pages: window.duvoProbe.call(name,
// wait, text) sends an "app" message to the host (waiting for the answer when asked) and
// returns the answer text; window.duvoProbe.identity() tells who the page is.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "host/common/peer_messaging.h"
#include "host/renderer/web_extension.h"
#include "lib/base/text.h"
#include "host/common/app_settings.h"

namespace {

// Unpacks the page id that OnWindowObjectCleared packed into the functions' user data.
int PageIdOf(gpointer data) { return static_cast<int>(GPOINTER_TO_UINT(data)); }

// Backs duvoProbe.call: a null name or text becomes an empty string, and the message goes as an
// "app" message for this page.
char* ProbeCall(const char* name, gboolean wait, const char* text, gpointer data) {
  const int pageId = PageIdOf(data);
  duvo3::ObjectMessage message = duvo3::ObjectMessage::ForApp(name ? name : "", wait);
  message.Add(text ? text : "");
  std::chrono::milliseconds timeout = duvo3::kCallTimeout;
  // Without waiting, the page gets "" when sent and "send failed" otherwise.
  if (!wait) {
    const bool sent = duvo3::SendToPeerProcess(duvo3::PeerProcess::kBrowser, false, pageId, message, timeout);
    return g_strdup(sent ? "" : "send failed");
  }
  const duvo3::CallOutcome outcome = duvo3::CallPeerProcess(duvo3::PeerProcess::kBrowser, pageId, message, timeout);
  // Only a message that never left reads as "send failed"; other outcomes fall through, and a
  // non-string answer comes back as "null".
  if (outcome.status == duvo3::CallStatus::kNotSent) return g_strdup("send failed");
  const Json::Value& answer = outcome.answer;
  return g_strdup(answer.isString() ? answer.asString().c_str() : "null");
}

// Backs duvoProbe.identity(): process settings and page id always, plus browser id, type and name
// only when PageIdentity knows the page.
char* ProbeIdentity(gpointer data) {
  const int pageId = PageIdOf(data);
  Json::Value result(Json::objectValue);
  result["appId"] = duvo3::ProcessSettings().app_id;
  result["appName"] = duvo3::ProcessSettings().app_name;
  result["devMode"] = duvo3::ProcessSettings().dev_mode;
  result["pageId"] = pageId;
  if (auto identity = duvo3::PageIdentity(pageId)) {
    result["browserId"] = identity->browserId;
    result["type"] = identity->type;
    result["name"] = identity->name;
  }
  return g_strdup(duvo3::JsonToText(result).c_str());
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  // Subframes get no duvoProbe.
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  gpointer pageId = GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page)));
  JSCValue* probe = jsc_value_new_object(context, nullptr, nullptr);
  // call takes a string, a boolean and a string, identity nothing; both return a string.
  JSCValue* call = jsc_value_new_function(context, "call", G_CALLBACK(ProbeCall), pageId,
                                          nullptr, G_TYPE_STRING, 3, G_TYPE_STRING,
                                          G_TYPE_BOOLEAN, G_TYPE_STRING);
  JSCValue* identity = jsc_value_new_function(context, "identity", G_CALLBACK(ProbeIdentity),
                                              pageId, nullptr, G_TYPE_STRING, 0);
  jsc_value_object_set_property(probe, "call", call);
  jsc_value_object_set_property(probe, "identity", identity);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, "duvoProbe", probe);
  // Each value made or fetched here is released once its property is set.
  g_object_unref(global);
  g_object_unref(identity);
  g_object_unref(call);
  g_object_unref(probe);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  duvo3::StartWebExtension(extension, const_cast<GVariant*>(userData));
  // After the host extension starts, each cleared window object of the default world gets the
  // probe.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
