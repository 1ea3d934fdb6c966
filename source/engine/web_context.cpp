#include "engine/web_context.h"

#include <sys/stat.h>

#include <exception>
#include <iterator>
#include <memory>
#include <optional>

#include "engine/network_process_launch.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/base/private_folder.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// What the engine makes in its data folder from the host's own process: the media keys' salt,
// and the page icons' database (which the views' code places there); everything else there is
// the network process's.
inline constexpr const char* kHostProcessSubfolders[] = {"mediakeys", "icondatabase"};
// Host log: the engine's data folder stays as it was found.
inline constexpr const char* kDataFolderOpenRecord =
    "[Engine Error]:data folder not closed to other users: ";

// The engine's own names of the switches that the context can honour.
inline constexpr const char* kSwitchProxyServer = "proxy-server";
inline constexpr const char* kSwitchProxyPacUrl = "proxy-pac-url";
inline constexpr const char* kSwitchNoProxyServer = "no-proxy-server";
inline constexpr const char* kSwitchProxyBypassList = "proxy-bypass-list";
inline constexpr const char* kSwitchIgnoreCertificateErrors = "ignore-certificate-errors";
inline constexpr const char* kSwitchIgnoreSslErrors = "ignore-ssl-errors";
inline constexpr const char* kAutoplayWithoutGesture = "no-user-gesture-required";
inline constexpr int kHighestPort = 65535;
// The engine starts its inspector server, one for the process, from this variable ("host:port")
// when its first context is made.
inline constexpr const char* kInspectorServerVariable = "WEBKIT_INSPECTOR_HTTP_SERVER";
// A proxy without a scheme is an HTTP proxy.
inline constexpr const char* kDefaultProxyScheme = "http://";
// Loopback is always reached directly unless the bypass list takes that back.
inline constexpr const char* kBypassNoLoopback = "<-loopback>";
// Hosts without a dot; the context's resolver has no pattern for them.
inline constexpr const char* kBypassLocalNames = "<local>";
inline constexpr const char* kLoopbackHosts[] = {"localhost", "127.0.0.0/8", "::1"};

// The engine's network process asks GLib's default proxy resolver, and the engine has no call
// that gives it a script. The resolver of glib-networking that wraps libproxy reads its
// configuration from the environment when told to, and there a "pac+" address in the proxy
// variables names a proxy auto-configuration script (run by libproxy's script plugin).
inline constexpr const char* kResolverVariable = "GIO_USE_PROXY_RESOLVER";
inline constexpr const char* kResolverFromLibproxy = "libproxy";
inline constexpr const char* kLibproxyOrderVariable = "PX_CONFIG_ORDER";
inline constexpr const char* kLibproxyFromEnvironment = "envvar";
inline constexpr const char* kScriptAddressPrefix = "pac+";
inline constexpr const char* kProxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY",
                                                  "HTTPS_PROXY"};
// The script decides for every host, so a desktop's list of direct hosts stays out.
inline constexpr const char* kDirectHostsVariables[] = {"no_proxy", "NO_PROXY"};
inline constexpr const char* kScriptNotKeptRecord =
    "[Engine Error]:a network process that the engine starts again after a crash has no "
    "proxy-pac-url: its connections use the system proxy settings";
inline constexpr const char* kFilesNotPrivateRecord =
    "[Engine Error]:the engine's network process was started unseen: what it writes into the "
    "data folder takes the user's umask";

bool Has(const std::map<std::string, std::string>& switches, const char* name) {
  return switches.find(name) != switches.end();
}

std::string Value(const std::map<std::string, std::string>& switches, const std::string& name) {
  auto found = switches.find(name);
  if (found == switches.end()) return std::string();
  std::string value = found->second;
  return Trim(value);
}

std::vector<std::string> ProxyBypass(const std::string& list) {
  std::vector<std::string> entries;
  bool loopbackDirect = true;
  for (std::string entry : SplitByAnyChar(list, ";,")) {
    Trim(entry);
    if (entry == kBypassNoLoopback) {
      loopbackDirect = false;
    } else if (!entry.empty() && entry != kBypassLocalNames) {
      entries.push_back(entry);
    }
  }
  if (loopbackDirect) {
    entries.insert(entries.begin(), std::begin(kLoopbackHosts), std::end(kLoopbackHosts));
  }
  return entries;
}

// The environment that the engine's network processes are started with when an
// auto-configuration script picks the proxies. Only they get it: the web processes' transfers
// (libcurl reads the same variables and knows no "pac+") and the programs an application
// starts keep the environment the host was given.
EnvironmentChanges NetworkProcessEnvironment(const NetworkOptions& options) {
  if (options.proxyMode != NetworkOptions::ProxyMode::kAutoConfig) return {};
  const std::string address = options.proxyUri.starts_with(kScriptAddressPrefix)
                                  ? options.proxyUri
                                  : kScriptAddressPrefix + options.proxyUri;
  EnvironmentChanges changes = {{kResolverVariable, kResolverFromLibproxy},
                                {kLibproxyOrderVariable, kLibproxyFromEnvironment}};
  for (const char* name : kProxyVariables) changes.emplace_back(name, address);
  for (const char* name : kDirectHostsVariables) changes.emplace_back(name, std::nullopt);
  return changes;
}

void ApplyNetworkOptions(WebKitWebsiteDataManager* manager, const NetworkOptions& options) {
  webkit_website_data_manager_set_tls_errors_policy(
      manager, options.ignoreCertificateErrors ? WEBKIT_TLS_ERRORS_POLICY_IGNORE
                                               : WEBKIT_TLS_ERRORS_POLICY_FAIL);
  switch (options.proxyMode) {
    case NetworkOptions::ProxyMode::kSystem:
      break;
    case NetworkOptions::ProxyMode::kAutoConfig:
      // The resolver of the network process's environment (NetworkProcessEnvironment).
      webkit_website_data_manager_set_network_proxy_settings(
          manager, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
      break;
    case NetworkOptions::ProxyMode::kNone:
      webkit_website_data_manager_set_network_proxy_settings(
          manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
      break;
    case NetworkOptions::ProxyMode::kCustom: {
      std::vector<const char*> bypass;
      for (const std::string& entry : options.proxyBypass) bypass.push_back(entry.c_str());
      bypass.push_back(nullptr);
      WebKitNetworkProxySettings* settings =
          webkit_network_proxy_settings_new(options.proxyUri.c_str(), bypass.data());
      webkit_website_data_manager_set_network_proxy_settings(
          manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
      webkit_network_proxy_settings_free(settings);
      break;
    }
  }
}

GRef<WebKitWebContext>& ContextSlot(ContextKind kind) {
  static GRef<WebKitWebContext> application;
  static GRef<WebKitWebContext> separate;
  return kind == ContextKind::kApplication ? application : separate;
}

WebContextOptions& ApplicationOptionsSlot() {
  static WebContextOptions options;
  return options;
}

struct SchemeBinding {
  std::string scheme;
  std::function<void(SchemeRequest)> handler;
};

// The schemes registered so far: a context made later serves them too.
std::vector<std::shared_ptr<SchemeBinding>>& SchemeBindings() {
  static std::vector<std::shared_ptr<SchemeBinding>> bindings;
  return bindings;
}

void ServeSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  // A C++ exception must not cross into the engine: the request fails instead.
  SchemeRequest wrapped(request);
  const bool served = GuardCallback(
      "ServeSchemeRequest",
      [&] {
        (*static_cast<std::shared_ptr<SchemeBinding>*>(data))->handler(wrapped);
        return true;
      },
      false);
  if (!served) wrapped.Fail("failed");
}

void BindScheme(WebKitWebContext* context, const std::shared_ptr<SchemeBinding>& binding) {
  const char* scheme = binding->scheme.c_str();
  webkit_web_context_register_uri_scheme(
      context, scheme, ServeSchemeRequest, new std::shared_ptr<SchemeBinding>(binding),
      [](gpointer data) { delete static_cast<std::shared_ptr<SchemeBinding>*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  // The web process itself refuses, before looking into its memory cache, every load of the
  // scheme's URLs (script, image, frame, fetch, navigation) that a document of another scheme
  // asks for. The handler cannot do it alone: the engine sends no Referer from documents of
  // the scheme and lets any page drop its own, so a request names its requester only now and
  // then, and a file once loaded is handed from the memory cache to later requesters without
  // asking the handler again.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme);
}

}  // namespace

NetworkOptions NetworkOptionsFromSwitches(const std::map<std::string, std::string>& switches) {
  NetworkOptions options;
  options.ignoreCertificateErrors =
      Has(switches, kSwitchIgnoreCertificateErrors) || Has(switches, kSwitchIgnoreSslErrors);
  std::string server = Value(switches, kSwitchProxyServer);
  if (Has(switches, kSwitchNoProxyServer)) {
    // Direct connections, whatever else names a proxy.
    options.proxyMode = NetworkOptions::ProxyMode::kNone;
  } else if (!server.empty()) {
    options.proxyMode = NetworkOptions::ProxyMode::kCustom;
    options.proxyUri =
        server.find("://") == std::string::npos ? kDefaultProxyScheme + server : server;
    options.proxyBypass = ProxyBypass(Value(switches, kSwitchProxyBypassList));
  } else if (std::string script = Value(switches, kSwitchProxyPacUrl); !script.empty()) {
    options.proxyMode = NetworkOptions::ProxyMode::kAutoConfig;
    options.proxyUri = script;
  }
  return options;
}

namespace {

// The inspector's port as the switch gives it: decimal digits alone, 1 to 65535; 0 for
// anything else.
int PortOf(const std::string& value) {
  if (value.empty() || value.size() > 5 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int port = std::stoi(value);
  return port <= kHighestPort ? port : 0;
}

// The table of EngineSwitches, in name order.
inline constexpr EngineSwitch kEngineSwitches[] = {
    {"allow-file-access-from-files",
     [](WebContextOptions& options, const std::string&) {
       options.views.fileAccessFromFiles = true;
     }},
    {"allow-insecure-localhost",
     [](WebContextOptions& options, const std::string&) { options.views.insecureLocalhost = true; }},
    {"allow-running-insecure-content",
     [](WebContextOptions& options, const std::string&) { options.views.insecureContent = true; }},
    {"autoplay-policy",
     [](WebContextOptions& options, const std::string& value) {
       // Only this value changes anything: the engine's own policy is the user's gesture.
       options.views.autoplayWithSound = value == kAutoplayWithoutGesture;
     }},
    {"disable-3d-apis",
     [](WebContextOptions& options, const std::string&) { options.views.webgl = false; }},
    {"disable-background-timer-throttling",
     [](WebContextOptions& options, const std::string&) {
       options.views.throttleHiddenTimers = false;
     }},
    {"disable-gpu",
     [](WebContextOptions& options, const std::string&) {
       options.views.hardwareAcceleration = false;
     }},
    {"disable-gpu-compositing",
     [](WebContextOptions& options, const std::string&) {
       options.views.hardwareAcceleration = false;
     }},
    {"disable-http-cache",
     [](WebContextOptions& options, const std::string&) { options.httpCache = false; }},
    {"disable-smooth-scrolling",
     [](WebContextOptions& options, const std::string&) { options.views.smoothScrolling = false; }},
    {"disable-web-security",
     [](WebContextOptions& options, const std::string&) { options.views.webSecurity = false; }},
    {"disable-webgl",
     [](WebContextOptions& options, const std::string&) { options.views.webgl = false; }},
    {"enable-media-stream",
     [](WebContextOptions& options, const std::string&) {
       options.views.mediaStream = true;
       options.views.grantMediaRequests = true;
     }},
    {"enable-spatial-navigation",
     [](WebContextOptions& options, const std::string&) { options.views.spatialNavigation = true; }},
    {"force-dark-mode",
     [](WebContextOptions& options, const std::string&) { options.views.darkPreference = true; }},
    {"lang",
     [](WebContextOptions& options, const std::string& value) {
       if (!value.empty()) options.languages = {value};
     }},
    {"mute-audio",
     [](WebContextOptions& options, const std::string&) { options.views.muted = true; }},
    {"remote-debugging-address",
     [](WebContextOptions& options, const std::string& value) {
       if (!value.empty()) options.inspectorHost = value;
     }},
    {"remote-debugging-port",
     [](WebContextOptions& options, const std::string& value) {
       options.inspectorPort = PortOf(value);
     }},
    // Stand-in camera and microphone; whether a script may use them is the other switches'.
    {"use-fake-device-for-media-stream",
     [](WebContextOptions& options, const std::string&) {
       options.views.mediaStream = true;
       options.views.fakeCaptureDevices = true;
     }},
    // No one to ask: every request is granted.
    {"use-fake-ui-for-media-stream",
     [](WebContextOptions& options, const std::string&) {
       options.views.mediaStream = true;
       options.views.grantMediaRequests = true;
     }},
    {"user-agent",
     [](WebContextOptions& options, const std::string& value) { options.views.userAgent = value; }},
};

}  // namespace

std::span<const EngineSwitch> EngineSwitches() { return kEngineSwitches; }

void ApplyEngineSwitches(const std::map<std::string, std::string>& switches,
                         WebContextOptions& options) {
  for (const EngineSwitch& row : kEngineSwitches) {
    const std::string name(row.name);
    if (switches.contains(name)) row.apply(options, Value(switches, name));
  }
}

bool WebContext::Initialize(const WebContextOptions& options, ContextKind kind) {
  if (ContextSlot(kind)) return true;
  // Only while the context is made: the programs that the application starts keep the
  // environment the host was given.
  ScopedEnvironment inspector;
  if (kind == ContextKind::kApplication && options.inspectorPort != 0) {
    inspector.Set(kInspectorServerVariable,
                  options.inspectorHost + ":" + std::to_string(options.inspectorPort));
  }
  // The folder holds the session cookies and the cache: made before the engine makes it open
  // to others, and closed now when an earlier run left it open; but a folder that the
  // application named and that stands already is not the host's to close.
  struct stat named;
  const bool keepMode = options.dataFolderNamed && lstat(options.dataFolder.c_str(), &named) == 0;
  if (std::string problem; !keepMode && !MakePrivateFolder(options.dataFolder, &problem)) {
    WriteHostLog(kDataFolderOpenRecord + problem);
  }
  // The network process alone writes with a umask of 077 (set in it as it starts): the host's
  // umask stays the user's, for the files that its other threads make meanwhile.
  if (options.dataFolderNamed) {
    SetNetworkProcessFilesPrivate(true);
    // The folders that this process's engine writes into, maybe after the context stands:
    // made first, or closed when an earlier run left them open, so that what goes into them
    // is out of others' reach.
    for (const char* subfolder : kHostProcessSubfolders) {
      MakePrivateFolder(options.dataFolder + "/" + subfolder);
    }
  }
  // Website data (cookies, storage, the disk cache) persists between runs under the
  // context's data folder; the console messages of pages also need a persistent manager.
  GRef<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", options.dataFolder.c_str(),
      "base-cache-directory", (options.dataFolder + "/cache").c_str(), nullptr)));
  // Before the first view: the network process starts with the proxy and the certificate rule.
  // The manager's first setting starts the engine's network process on this thread before it
  // returns. Every network process gets the script's environment at its start; the first also
  // from the environment made here, should its start not be seen.
  const EnvironmentChanges changes = NetworkProcessEnvironment(options.network);
  SetNetworkProcessEnvironment(changes);
  {
    ScopedEnvironment environment;
    for (const auto& [name, value] : changes) {
      if (value) {
        environment.Set(name, *value);
      } else {
        environment.Unset(name);
      }
    }
    ApplyNetworkOptions(manager.get(), options.network);
  }
  static bool unseenLogged = false;
  if (!changes.empty() && !NetworkProcessLaunchSeen() && !unseenLogged) {
    unseenLogged = true;
    WriteHostLog(kScriptNotKeptRecord);
  }
  static bool openFilesLogged = false;
  if (options.dataFolderNamed && !NetworkProcessLaunchSeen() && !openFilesLogged) {
    openFilesLogged = true;
    WriteHostLog(kFilesNotPrivateRecord);
  }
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
  if (kind == ContextKind::kApplication) {
    // The separate context's views stand for another program: they keep the engine's cache.
    if (!options.httpCache) {
      webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    }
    // The engine tells pages the colour scheme of the toolkit's settings, which the whole
    // display shares: there is no preference of a view's own.
    if (options.views.darkPreference) {
      if (GtkSettings* toolkit = gtk_settings_get_default()) {
        g_object_set(toolkit, "gtk-application-prefer-dark-theme", TRUE, nullptr);
      }
    }
    ApplicationOptionsSlot() = options;
  } else {
    for (const std::shared_ptr<SchemeBinding>& binding : SchemeBindings()) {
      BindScheme(context.get(), binding);
    }
  }
  ContextSlot(kind) = std::move(context);
  return true;
}

WebKitWebContext* WebContext::Get(ContextKind kind) { return ContextSlot(kind).get(); }

const WebContextOptions& WebContext::ApplicationOptions() { return ApplicationOptionsSlot(); }

void WebContext::RegisterScheme(const std::string& scheme,
                                std::function<void(SchemeRequest)> handler) {
  WebKitWebContext* context = Get();
  if (context == nullptr) return;
  auto binding = std::make_shared<SchemeBinding>(SchemeBinding{scheme, std::move(handler)});
  SchemeBindings().push_back(binding);
  BindScheme(context, binding);
  if (WebKitWebContext* separate = Get(ContextKind::kSeparate)) BindScheme(separate, binding);
}

void WebContext::Shutdown() {
  ContextSlot(ContextKind::kSeparate).reset();
  ContextSlot(ContextKind::kApplication).reset();
  ApplicationOptionsSlot() = WebContextOptions();
  SchemeBindings().clear();
}

}  // namespace duvo3
