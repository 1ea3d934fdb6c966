// The host's web extension with the application events' dispatcher and console forwarding,
// and a probe for the test pages: duvoProbe.call(name, wait, text) sends an "app" message to
// the host, duvoProbe.listen(event, fn) registers an application listener (in the process's
// listener map, and with the host through a probe message), duvoProbe.unlisten(event) drops
// it, duvoProbe.identity() tells who the page is.
#include <webkit2/webkit-web-extension.h>

#include <string>

#include "host/common/peer_messaging.h"
#include "host/renderer/api/listener_map.h"
#include "host/renderer/events/app_event_dispatcher.h"
#include "host/renderer/renderer_parts.h"
#include "host/renderer/renderer_router.h"
#include "host/renderer/web_extension.h"
#include "lib/base/text.h"
#include "host/common/app_settings.h"

namespace {

// The page id travels as the probe functions' user data, packed into a pointer by
// OnWindowObjectCleared; this unpacks it again.
int PageIdOf(gpointer data) { return static_cast<int>(GPOINTER_TO_UINT(data)); }

// Sends a non-waiting "app" message to the browser process on behalf of the page, with the text as
// its one argument; the host's probe executor reads that first argument back as the probe text.
void Post(int pageId, const char* name, const std::string& text) {
  duvo3::ObjectMessage message = duvo3::ObjectMessage::ForApp(name, false);
  message.Add(text);
  duvo3::SendToPeerProcess(duvo3::PeerProcess::kBrowser, false, pageId, message,
                           duvo3::kCallTimeout);
}

// Backs duvoProbe.call: whatever the page passes as the wait flag, Post sends the message as not
// waiting. A missing name or text goes as an empty string, and the page always gets an empty
// string back.
char* ProbeCall(const char* name, gboolean, const char* text, gpointer data) {
  Post(PageIdOf(data), name ? name : "", text ? text : "");
  return g_strdup("");
}

// Keeps the function in the process's listener map under the application kind, the application's
// name and the event, where the events' dispatcher looks for listeners. It then tells the host,
// which records the page's browser as a listener. A missing event or function does nothing.
void ProbeListen(const char* event, JSCValue* function, gpointer data) {
  if (event == nullptr || function == nullptr) return;
  duvo3::ScriptListeners().Set({duvo3::ObjectKind::kApp, duvo3::ProcessSettings().app_name, event},
                               duvo3::GRef<JSCValue>::Retain(function));
  Post(PageIdOf(data), "ProbeListen", event);
}

// The reverse of ProbeListen: drops the local entry, then asks the host to drop its own. A missing
// event does nothing.
void ProbeUnlisten(const char* event, gpointer data) {
  if (event == nullptr) return;
  duvo3::ScriptListeners().Erase({duvo3::ObjectKind::kApp, duvo3::ProcessSettings().app_name, event});
  Post(PageIdOf(data), "ProbeUnlisten", event);
}

// Returns JSON text with the keys appId, pageId and devMode, which the page parses to learn who it
// is.
char* ProbeIdentity(gpointer data) {
  Json::Value result(Json::objectValue);
  result["appId"] = duvo3::ProcessSettings().app_id;
  result["pageId"] = PageIdOf(data);
  result["devMode"] = duvo3::ProcessSettings().dev_mode;
  return g_strdup(duvo3::JsonToText(result).c_str());
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  // Only main frames get duvoProbe; sub-frames are left without it.
  if (!webkit_frame_is_main_frame(frame)) return;
  duvo3::GRef<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  // All four functions share this page id as their user data. No destroy function is given, since
  // it is a plain number and not a pointer to memory.
  gpointer pageId = GUINT_TO_POINTER(static_cast<guint>(webkit_web_page_get_id(page)));
  duvo3::GRef<JSCValue> probe(jsc_value_new_object(context.get(), nullptr, nullptr));
  duvo3::GRef<JSCValue> call(jsc_value_new_function(
      context.get(), "call", G_CALLBACK(ProbeCall), pageId, nullptr, G_TYPE_STRING, 3,
      G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_STRING));
  duvo3::GRef<JSCValue> listen(jsc_value_new_function(
      context.get(), "listen", G_CALLBACK(ProbeListen), pageId, nullptr, G_TYPE_NONE, 2,
      G_TYPE_STRING, JSC_TYPE_VALUE));
  duvo3::GRef<JSCValue> unlisten(jsc_value_new_function(
      context.get(), "unlisten", G_CALLBACK(ProbeUnlisten), pageId, nullptr, G_TYPE_NONE, 1,
      G_TYPE_STRING));
  duvo3::GRef<JSCValue> identity(jsc_value_new_function(
      context.get(), "identity", G_CALLBACK(ProbeIdentity), pageId, nullptr, G_TYPE_STRING, 0));
  jsc_value_object_set_property(probe.get(), "call", call.get());
  jsc_value_object_set_property(probe.get(), "listen", listen.get());
  jsc_value_object_set_property(probe.get(), "unlisten", unlisten.get());
  jsc_value_object_set_property(probe.get(), "identity", identity.get());
  duvo3::GRef<JSCValue> global(jsc_context_get_global_object(context.get()));
  jsc_value_object_set_property(global.get(), "duvoProbe", probe.get());
}

// Uses the process's usual environment for application events, but makes a plain marker object in
// place of the application object. Listeners therefore receive an object whose probeApp is true.
void DispatchApp(int browserId, WebKitWebPage*, const duvo3::ObjectMessage& message) {
  duvo3::AppEventEnvironment environment = duvo3::ProcessAppEventEnvironment();
  // No application object in this probe: a marker stands in its place.
  environment.makeObject = [](JSCContext* context, const duvo3::ObjectAddress&) {
    return duvo3::GRef<JSCValue>(jsc_context_evaluate(context, "({probeApp: true})", -1));
  };
  duvo3::DispatchAppCallback(browserId, message, environment);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  // Sets the extension up the way the host's own extension does, with the renderer parts, so
  // console forwarding and message handling work as in real use.
  duvo3::StartWebExtension(extension, const_cast<GVariant*>(userData), &duvo3::RegisterRendererParts);
  // The application's events go to the probe's listeners instead.
  duvo3::SetRendererDispatcher(duvo3::ObjectKind::kApp,
                               {{duvo3::kCallbackPrefix, true, duvo3::ReplyRule::kNoReply, 0, DispatchApp}});
  // The signal fires for each new document, so duvoProbe is put back after every main-frame
  // navigation.
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
