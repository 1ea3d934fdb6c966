#include "engine/web_context.h"

#include <exception>
#include <memory>

#include "lib/base/logs.h"

namespace duvo3 {

namespace {

GRef<WebKitWebContext>& ContextSlot() {
  static GRef<WebKitWebContext> context;
  return context;
}

struct SchemeBinding {
  std::function<void(SchemeRequest)> handler;
};

void ServeSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  // A C++ exception must not cross into the engine: the request fails instead.
  SchemeRequest wrapped(request);
  try {
    static_cast<SchemeBinding*>(data)->handler(wrapped);
  } catch (const std::exception& error) {
    WriteHostLog(std::string("[Scheme Error]:") + error.what());
    wrapped.Fail("failed");
  } catch (...) {
    wrapped.Fail("failed");
  }
}

}  // namespace

bool WebContext::Initialize(const WebContextOptions& options) {
  if (ContextSlot()) return true;
  // Website data (cookies, storage, the disk cache) persists between runs under the
  // application's cache folder; the console messages of pages also need a persistent manager.
  GRef<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", options.dataFolder.c_str(),
      "base-cache-directory", (options.dataFolder + "/cache").c_str(), nullptr)));
  // Process swap would move a view into a new web process on a cross-site navigation and so
  // change its page id under the shared state that is keyed by it.
  GRef<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
      "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr)));
  if (!context) return false;
  // The sandbox stays off: it would hide /dev/shm, where the shared state and the call
  // semaphores of the application live, from the web processes.
  webkit_web_context_set_sandbox_enabled(context.get(), FALSE);
  webkit_web_context_set_web_extensions_directory(context.get(),
                                                  options.extensionsFolder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context.get(), g_variant_new_string(options.extensionData.c_str()));
  if (!options.languages.empty()) {
    std::vector<const char*> languages;
    for (const std::string& language : options.languages) languages.push_back(language.c_str());
    languages.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context.get(), languages.data());
  }
  ContextSlot() = std::move(context);
  return true;
}

WebKitWebContext* WebContext::Get() { return ContextSlot().get(); }

void WebContext::RegisterScheme(const std::string& scheme,
                                std::function<void(SchemeRequest)> handler) {
  WebKitWebContext* context = Get();
  if (context == nullptr) return;
  auto* binding = new SchemeBinding{std::move(handler)};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), ServeSchemeRequest, binding,
      [](gpointer data) { delete static_cast<SchemeBinding*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void WebContext::Shutdown() { ContextSlot().reset(); }

}  // namespace duvo3
