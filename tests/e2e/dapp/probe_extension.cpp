// A web extension that gives every script context of its pages the application object, as
// the host's own extension does, with no other host object: it lets the sample application
// check dapp in a real web process. What the pages print to the console and what dapp sends
// to the browser process are appended to a report file.
//
// Initialisation data: (application id, report file path).
#include <webkit2/webkit-web-extension.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/common/local_transports.h"
#include "host/common/shared_state.h"
#include "host/renderer/api/app_object.h"
#include "host/renderer/api/app_texts.h"
#include "host/renderer/api/js_object_cache.h"
#include "host/renderer/api/script_contexts.h"
#include "host/common/app_settings.h"
#include "host/renderer/renderer_parts.h"
#include "host/renderer/web_process.h"

namespace {

using namespace duvo3;

std::string& ReportPath() {
  static std::string path;
  return path;
}

void Report(const std::string& line) {
  if (FILE* file = std::fopen(ReportPath().c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

void OnConsoleMessage(WebKitWebPage*, WebKitConsoleMessage* message, gpointer) {
  const char* text = webkit_console_message_get_text(message);
  Report(std::string("console: ") + (text ? text : ""));
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  try {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    const int browserId = static_cast<int>(webkit_web_page_get_id(page));
    // A new document: whatever an earlier document of this context was given goes.
    ScriptObjectCache().EraseContext(context);
    RegisterScriptContext(context, {browserId, webkit_frame_get_id(frame),
                                    static_cast<bool>(webkit_frame_is_main_frame(frame))});
    if (!AppObjectInstance()) {
      OpenSharedState(browserId);
      ReplaceAppObject(std::make_shared<AppObject>(browserId));
    }
    SetScriptGlobal(context, kAppGlobalName, *AppObjectInstance());
    Report(webkit_frame_is_main_frame(frame) ? "context: main frame" : "context: sub-frame");
    g_object_unref(context);
  } catch (...) {
    Report("context: failed");
  }
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "console-message-sent", G_CALLBACK(OnConsoleMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* data) {
  const char* appId = nullptr;
  const char* report = nullptr;
  g_variant_get(data, "(&s&s)", &appId, &report);
  ProcessSettings().app_id = appId;
  ReportPath() = report;
  ProcessSettings().app_name = "dappcheck";
  WebProcess().in_renderer = true;
  // The kinds put their families on dapp, as the real extension has them do before any page.
  duvo3::RegisterKinds();
  // The browser process is not there: what would go to it is reported instead.
  SetPeerTransport(std::make_shared<DirectTransport>([](const PeerDelivery& delivery) {
    Report("sent: " + delivery.message.name + " " + delivery.message.ArgumentsText());
  }));
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
