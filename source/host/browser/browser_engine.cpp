#include "host/browser/browser_engine.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "engine/browser.h"
#include "engine/view_transport.h"
#include "engine/web_context.h"
#include "host/browser/app_scheme.h"
#include "host/browser/browser_client.h"
#include "host/browser/cookies.h"
#include "host/browser/main_window.h"
#include "host/browser/shutdown.h"
#include "host/common/cross_origin_whitelist.h"
#include "host/common/peer_messaging.h"
#include "host/common/extension_data.h"
#include "host/common/shared_state.h"
#include "host/common/trusted_origins.h"
#include "host/startup/app_info.h"
#include "host/startup/manifest.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

inline constexpr int kEngineStartFailed = 1;
inline constexpr const char* kExtensionsSubfolder = "bin";
// The language the application's pages are written for.
inline constexpr const char* kPageLanguage = "zh-CN";
inline constexpr const char* kPageLanguageFallback = "zh";
inline constexpr const char* kNoDisplayRecord = "[Engine Error]:no display";
inline constexpr const char* kNoDisplayMessage = "duvo3: no display: set DISPLAY to an X server";
inline constexpr const char* kNoContextRecord = "[Engine Error]:no context";

}  // namespace

int RunBrowserEngine() {
  if (!gtk_init_check(nullptr, nullptr)) {
    WriteHostLog(kNoDisplayRecord);
    // Started from a terminal, the log beside the program is the last place one looks.
    std::fprintf(stderr, "%s\n", kNoDisplayMessage);
    return kEngineStartFailed;
  }
  // Before the engine starts a process: Ctrl+C or a kill ends the application in order, its
  // shared state left behind by none.
  EndOnTerminationSignals();
  WebContextOptions options;
  options.dataFolder = BrowserProcess().cache_path;
  options.dataFolderNamed = BrowserProcess().cache_path_named;
  options.extensionsFolder = ProcessSettings().dll_folder + kExtensionsSubfolder;
  // What every web process needs to know about the application before its first page.
  Json::Value extensionData(Json::objectValue);
  extensionData[kExtensionDataAppInfo] = MakeAppInfoList();
  extensionData[kExtensionDataInstance] = HostInstanceId();
  // Known only to this host and its web processes, never to a page: the reserved address of
  // white-listed reads answers only requests that carry it.
  CrossOriginRouteMark() = NewGuidText();
  extensionData[kExtensionDataRouteMark] = CrossOriginRouteMark();
  extensionData[kExtensionDataTrustedOrigins] = Json::Value(Json::arrayValue);
  for (const std::string& origin : TrustedOriginTexts()) {
    extensionData[kExtensionDataTrustedOrigins].append(origin);
  }
  // The engine switches of "config.ini" that the context and its views have a setting for.
  ApplyEngineSwitches(BrowserProcess().switches, options);
  if (options.languages.empty()) options.languages = {kPageLanguage, kPageLanguageFallback};
  // The proxy and the certificate rule of "config.ini", as the start-up left them in the
  // switches (the proxy credentials answer proxy challenges in the event routing).
  options.network = NetworkOptionsFromSwitches(BrowserProcess().switches);
  // The transfers of the web processes check certificates as the pages do.
  extensionData[kExtensionDataIgnoreCertificateErrors] = options.network.ignoreCertificateErrors;
  options.extensionData = JsonToText(extensionData);
  if (!WebContext::Initialize(options)) {
    WriteHostLog(kNoContextRecord);
    return kEngineStartFailed;
  }
  SetPeerTransport(std::make_shared<ViewMessageTransport>());
  // Cookies outlive the run, in the cache folder; set before the first page can store one.
  EnablePersistentCookies(BrowserProcess().cache_path);

  auto factory = std::make_shared<AppSchemeHandlerFactory>();
  BrowserProcess().scheme_factory = factory;
  WebContext::RegisterScheme(kAppScheme, [factory](SchemeRequest request) {
    factory->Create(std::move(request));
  });

  // Only the application's documents and those of its trusted origins may read and replace
  // the user's clipboard from script; any other page has what a browser gives it.
  Browser::SetScriptClipboardRule(
      [trusted = TrustedOrigins(ProcessSettings().app_id, TrustedOriginTexts())](
          const std::string& url) { return trusted.Trusts(url); });

  // What the host loads on a page's behalf reaches the application's pages only for the
  // application's own documents and those of its trusted origins.
  Browser::SetLoadRule(&BrowserClient::MayLoadFor);

  if (CreateMainWindow()) gtk_main();

  DestroyMainWindow();
  SetPeerTransport(nullptr);
  WebContext::Shutdown();
  return 0;
}

}  // namespace duvo3
