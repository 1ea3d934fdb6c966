// The entry point WebKit calls when it loads the host's library into a web process.
#include <webkit2/webkit-web-extension.h>

#include <thread>

#include "host/common/app_settings.h"
#include "host/renderer/renderer_parts.h"
#include "host/renderer/web_extension.h"
#include "host/renderer/web_process.h"
#include "lib/sysinfo/system_info.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  // The web process's settings and its own context, made by the entry for the life of the
  // process and never destroyed: the script contexts they keep may be torn down by the engine
  // before static destruction runs.
  auto* settings = new duvo3::AppSettings;
  auto* web_process = new duvo3::WebProcessContext;
  duvo3::InstallSettings(settings);
  duvo3::InstallWebProcess(web_process);
  // The machine's facts that every page's "duvo" carries take their account, group and host name
  // lookups several milliseconds: gathered on a thread of their own while the engine sets the
  // process up, they are ready when the first page's script context wants them, instead of
  // holding up that page's load. A context that comes first waits for them.
  std::thread([] { duvo3::ProcessSystemInfo(); }).detach();
  duvo3::StartWebExtension(extension, const_cast<GVariant*>(userData), &duvo3::RegisterRendererParts);
}
