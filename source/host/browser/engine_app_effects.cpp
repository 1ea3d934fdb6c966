#include "host/browser/engine_app_effects.h"

#include "engine/browser.h"
#include "engine/web_context.h"
#include "host/browser/app_events.h"
#include "host/common/protocol/app_protocol.h"
#include "host/browser/browser_client.h"
#include "host/browser/cookies.h"
#include "host/browser/event_routing.h"
#include "host/browser/main_window.h"
#include "host/browser/shutdown.h"
#include "host/common/peer_messaging.h"
#include "host/browser/browser_process.h"
#include "host/common/cross_origin_whitelist.h"
#include "host/common/shared_state.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/script/idle_work.h"
#include "lib/sysinfo/processes.h"
#include "platform/copydata/copy_data_sender.h"
#include "platform/xwindows/x_input.h"

namespace duvo3 {

void EngineAppEffects::ShowDevTools() {
  if (std::shared_ptr<Browser> browser = AppBrowser()) {
    browser->ShowInspector();
  }
}

void EngineAppEffects::CloseDevTools() {
  if (std::shared_ptr<Browser> browser = AppBrowser()) {
    browser->CloseInspector();
  }
}

void EngineAppEffects::Shutdown() { ShutdownApplication(); }

void EngineAppEffects::ApplyCrossOriginWhitelist(const std::vector<CrossOriginEntry>& entries) {
  // The web processes route the requests the entries name to the host (which answers from
  // the list it holds itself, BrowserAppObject): they read the list here at each request.
  Json::Value member(Json::objectValue);
  member[CrossOriginListMember(HostInstanceId())] = CrossOriginEntriesToJson(entries);
  if (!RegistryPut(kObjectKindApp, member)) {
    WriteHostLog("[CrossOrigin]: the white list could not be published to the web processes");
  }
}

void EngineAppEffects::SendKeys(const std::vector<std::uint32_t>& virtualKeys) {
  SendKeyStrokes(virtualKeys);
}

void EngineAppEffects::CollectCookies(const std::string& url, int browserId, std::uint64_t sequence) {
  CollectUrlCookies(url, browserId, sequence);
}

void EngineAppEffects::DeleteCookies(const std::string& url, const std::string& name) {
  DeleteUrlCookies(url, name);
}

void EngineAppEffects::SendCopyData(const std::string& className, const std::string& title,
                                    const std::string& text) {
  SendCopyDataToWindow(className, title, text);
}

void EngineAppEffects::RunScriptInAppBrowser(const ObjectMessage& message) {
  RunScriptMessage(AppBrowser(), message);
}

void EngineAppEffects::PublishExtraHeaders(const Json::Value& headers) {
  // The requests are made in the application browser's web process, whose request hook adds
  // the headers: it learns them from this message.
  std::shared_ptr<Browser> browser = AppBrowser();
  if (!browser) return;
  ObjectMessage message = ObjectMessage::ForApp(kSetHeaderMapMessage, false);
  message.Add(headers.isNull() ? std::string() : JsonToText(headers));
  SendToPeerProcess(PeerProcess::kRenderer, false, browser->id(), message, kCallTimeout);
}

void EngineAppEffects::RunWhenIdle(std::function<void()> work) {
  duvo3::RunWhenIdle("the application's idle work", std::move(work));
}

void EngineAppEffects::ReleaseMemory(const std::set<int>& callerBrowserIds) {
  TrimThisProcess();
  // Every view of both contexts (windows, pages, popups, tabs, IE pages): a web process that
  // holds several views trims once for all of them (it joins the requests of one turn).
  const ObjectMessage message = ObjectMessage::ForApp(kReleaseMemoryMessage, false);
  for (int browserId : Browser::LiveIds()) {
    if (callerBrowserIds.count(browserId) == 0) {
      SendToPeerProcess(PeerProcess::kRenderer, false, browserId, message, kCallTimeout);
    }
  }
}

void InstallAppMessageExecutor() {
  static EngineAppEffects effects;
  static AppExecutorContext context{effects, BrowserAppObject()};
  BrowserClient::SetExecutor(ObjectKind::kApp, MakeAppExecutor(context));
  AppEvents().SetShutdown([](const std::shared_ptr<Browser>&) { ShutdownApplication(); });
  InstallCopyDataDefault();
}

}  // namespace duvo3
