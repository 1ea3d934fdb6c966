// The entry point WebKit calls when it loads the host's library into a web process.
#include <webkit2/webkit-web-extension.h>

#include "host/renderer/renderer_parts.h"
#include "host/renderer/web_extension.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  duvo3::StartWebExtension(extension, const_cast<GVariant*>(userData), &duvo3::RegisterRendererParts);
}
