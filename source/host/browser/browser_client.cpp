#include "host/browser/browser_client.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/tab_window.h"
#include "host/browser/app_events.h"
#include "host/browser/app_scheme.h"
#include "host/common/browser_identity.h"
#include "host/browser/event_routing.h"
#include "host/browser/input_handlers.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/browser/object_operations.h"
#include "host/browser/shutdown.h"
#include "host/common/app_registry.h"
#include "host/common/browser_types.h"
#include "host/common/call_semaphore.h"
#include "host/common/popup_features.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/trusted_origins.h"
#include "host/startup/manifest.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/callback_guard.h"
#include "lib/base/content_types.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

void QuitMainLoop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

const char* WebProcessEndText(WebProcessEnd reason) {
  switch (reason) {
    case WebProcessEnd::kOutOfMemory: return "exceeded its memory limit";
    case WebProcessEnd::kEndedByHost: return "was ended by the host";
    case WebProcessEnd::kCrashed: break;
  }
  return "crashed or was killed";
}

// A call whose executor failed has no answer coming: its caller goes on at once and reads
// what a call without answer gives, instead of waiting out its time-out. A release that an
// answerer also makes later is refused by the caller's slot as a late one.
void ReleaseFailedCall(const MessageSource& source, const ObjectMessage& message,
                       bool fromRenderer) noexcept {
  if (!fromRenderer) return;
  GuardCallback("RouteBrowserMessage", [&] {
    if (message.Waits()) ReleaseCallSemaphore(source.browserId, message.sequence);
  });
}

bool ReleasedHere(const std::optional<ReplyRule>& rule) {
  return !rule || (*rule != ReplyRule::kAnsweredLater && *rule != ReplyRule::kAnsweredElsewhere);
}

// The registry document's members holding the shared custom objects and the trays by name.
inline constexpr const char* kCustomObjMapMember = "customObjMap";
inline constexpr const char* kTrayMapMember = "trayMap";

bool HasPrefix(const std::string& name, const char* prefix) {
  const std::size_t length = std::char_traits<char>::length(prefix);
  return name.size() >= length && g_ascii_strncasecmp(name.c_str(), prefix, length) == 0;
}

// The names in the registry map `mapMember` whose record says the browser owns it.
std::vector<std::string> RecordsOwnedBy(const char* mapMember, int browserId) {
  const Json::Value document = RegistryGetAppMembers({mapMember});
  const Json::Value& records = document[mapMember];
  std::vector<std::string> names;
  if (!records.isObject()) return names;
  for (const std::string& name : records.getMemberNames()) {
    const Json::Value& record = records[name];
    if (!record.isObject()) continue;
    const Json::Value& owner = record[kOwnerBrowserIdMember];
    if (owner.isInt() && owner.asInt() == browserId) names.push_back(name);
  }
  return names;
}

// The shared custom objects made for the arguments of the browser's custom-function calls
// go with the browser: nobody can call them back any more, and they would fill the shared
// document. Names are stored upper-cased, so the prefixes are compared without case.
void RemoveTemporaryCustomObjects(int browserId) {
  for (const std::string& name : RecordsOwnedBy(kCustomObjMapMember, browserId)) {
    if (HasPrefix(name, kTempFunctionPrefix) || HasPrefix(name, kTempObjectPrefix)) {
      RegistryRemove(kRegistryKindCustomObj, name);
    }
  }
}

}  // namespace

bool WebProcessRestarts::Restart(int browserId, Clock::time_point now) {
  auto last = lastRestart_.find(browserId);
  if (last != lastRestart_.end() && now - last->second < kWebProcessRestartWindow) return false;
  lastRestart_[browserId] = now;
  return true;
}

std::shared_ptr<BrowserClient> BrowserClient::Create() {
  std::shared_ptr<BrowserClient> client(new BrowserClient());
  client->quitLoop_ = QuitMainLoop;
  client->fatalEnd_ = [](int exitCode) { ShutdownApplication(exitCode); };
  BrowserProcess().client = client;
  return client;
}

std::map<ObjectKind, std::shared_ptr<KindExecutor>>& BrowserClient::Executors() {
  static std::map<ObjectKind, std::shared_ptr<KindExecutor>> executors;
  return executors;
}

std::map<std::string, BrowserClient::CloseHandler>& BrowserClient::CloseHandlers() {
  static std::map<std::string, CloseHandler> handlers;
  return handlers;
}

std::map<std::pair<BrowserStep, std::string>, BrowserClient::StepHandler>&
BrowserClient::StepHandlers() {
  static std::map<std::pair<BrowserStep, std::string>, StepHandler> handlers;
  return handlers;
}

void BrowserClient::RunStep(BrowserStep step, const BrowserEntry& entry,
                            const std::shared_ptr<Browser>& browser) {
  auto handler = StepHandlers().find({step, entry.type});
  if (handler == StepHandlers().end() || !handler->second) return;
  GuardCallback("BrowserStep", [&] { handler->second(entry, browser); });
}

void BrowserClient::SetExecutor(ObjectKind kind, std::shared_ptr<KindExecutor> executor) {
  if (executor) {
    Executors()[kind] = std::move(executor);
  } else {
    Executors().erase(kind);
  }
}

void BrowserClient::SetCloseHandler(const std::string& type, CloseHandler handler) {
  CloseHandlers()[type] = std::move(handler);
}

void BrowserClient::SetStepHandler(BrowserStep step, const std::string& type,
                                   StepHandler handler) {
  StepHandlers()[{step, type}] = std::move(handler);
}

void BrowserClient::SetBeforeCloseHandler(const std::string& type, BeforeCloseHandler handler) {
  SetStepHandler(BrowserStep::kBeforeClose, type, std::move(handler));
}

void BrowserClient::SetAltF4Handler(const std::string& type, StepHandler handler) {
  SetStepHandler(BrowserStep::kCloseRequest, type, std::move(handler));
}

void BrowserClient::SetQuitLoop(std::function<void()> quit) { quitLoop_ = std::move(quit); }

void BrowserClient::SetFatalEnd(std::function<void(int)> end) { fatalEnd_ = std::move(end); }

std::function<void(const std::shared_ptr<Browser>&, bool)>& BrowserClient::LoadEndObserver() {
  static std::function<void(const std::shared_ptr<Browser>&, bool)> observer;
  return observer;
}

void BrowserClient::SetLoadEndObserver(
    std::function<void(const std::shared_ptr<Browser>&, bool)> observer) {
  LoadEndObserver() = std::move(observer);
}

void BrowserClient::RouteBrowserMessage(const MessageSource& source, const ObjectMessage& message,
                                        bool fromRenderer) {
  try {
    if (!fromRenderer) return;
    // A waiting caller reads the records right after its answer: the writes it sent before its
    // call are in them. Another page's writes need not be (the messages of two pages come in no
    // set order anyway), so a page asking every few milliseconds does not make another page's
    // flood of writes rewrite its record for each question.
    if (message.Waits()) FlushDeferredMergesOf(source.browserId);
    std::optional<ReplyRule> rule;
    if (const std::optional<ObjectAddress> address = message.Address()) {
      auto executor = Executors().find(address->kind);
      if (executor != Executors().end()) rule = executor->second->Execute(source, message);
    }
    if (message.Waits() && ReleasedHere(rule)) {
      ReleaseCallSemaphore(source.browserId, message.sequence);
    } else if (!message.Waits()) {
      NoteDeferredWriter(source.browserId);
    }
  } catch (const std::exception& error) {
    WriteHostLog(std::string(kRouterErrorPrefix) + error.what(), true);
    ReleaseFailedCall(source, message, fromRenderer);
  } catch (...) {
    WriteHostLog(std::string(kRouterErrorPrefix) + kRouterUnknownError, true);
    ReleaseFailedCall(source, message, fromRenderer);
  }
}

void BrowserClient::OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                             const ObjectMessage& message, bool fromRenderer) {
  RouteBrowserMessage(MessageSource{browser->id(), browser}, message, fromRenderer);
}

void BrowserClient::OnAfterCreated(const std::shared_ptr<Browser>& browser) {
  const bool created = BrowserCreated(browser->id(), browser);
  const UrlToLoad load = TakeUrlToLoad(browser->id());
  if (!created) {
    // Its pages' calls could never be answered: the browser goes before it loads anything.
    browser->Destroy();
    return;
  }
  if (!load.url.empty()) browser->LoadUrl(load.url, load.starter);
}

void BrowserClient::OnNewTab(const std::shared_ptr<Browser>& source,
                             const std::shared_ptr<Browser>& tab) {
  if (!tab) return;
  GuardCallback("OnNewTab", [&] { TabCreated(source ? source->id() : -1, tab->id()); });
}

void BrowserClient::TabCreated(int sourceId, int tabId) {
  if (!BrowserProcess().pending_tab_url.empty()) {
    tabUrls_[tabId] = UrlToLoad{std::exchange(BrowserProcess().pending_tab_url, std::string()),
                                std::exchange(pendingTabStarter_, LoadStarter())};
  }
  const BrowserEntry source = FindBrowserEntry(sourceId);
  if (source.browserId == -1 || source.type != kBrowserTypeWin) return;
  RecordBrowserIdentity(BrowserIdentity{tabId, kBrowserTypeWin, source.name, ""});
}

BrowserClient::UrlToLoad BrowserClient::TakeUrlToLoad(int browserId) {
  UrlToLoad load;
  auto tab = tabUrls_.find(browserId);
  if (tab != tabUrls_.end()) {
    load = std::move(tab->second);
    tabUrls_.erase(tab);
  } else {
    load.url.swap(BrowserProcess().pending_tab_url);
    load.starter = std::exchange(pendingTabStarter_, LoadStarter());
  }
  return load;
}

bool BrowserClient::BrowserCreated(int browserId, const std::shared_ptr<Browser>& browser) {
  if (!OpenSharedStateForNewBrowser(browserId, "a new window or popup")) return false;
  BrowserProcess().open_browsers.push_back(browser);
  return true;
}

bool BrowserClient::DoClose(const std::shared_ptr<Browser>& browser) {
  BrowserEntry entry = FindBrowserEntry(browser->id());
  if (entry.browserId == -1) return false;
  // A handler that fails lets the engine close the browser, so that its end is still seen.
  return GuardCallback(
      "DoClose",
      [&] {
        auto handler = CloseHandlers().find(entry.type);
        if (handler != CloseHandlers().end() && handler->second) {
          return handler->second(entry, browser);
        }
        // A close request of the application browser is the application's "OnWindowClosing".
        if (entry.type == kBrowserTypeApp) return AppEvents().OnWindowClosing(browser);
        return false;
      },
      false);
}

void BrowserClient::OnBeforeClose(const std::shared_ptr<Browser>& browser) {
  BrowserClosing(browser->id(), browser);
}

void BrowserClient::BrowserClosing(int browserId, const std::shared_ptr<Browser>& browser) {
  // Each step stands alone: whatever one of them throws is logged, and the browser still
  // leaves the lists and the end check is still made (a skipped check would leave the
  // process running without a browser).
  auto& open = BrowserProcess().open_browsers;
  auto same = std::find(open.begin(), open.end(), browser);
  if (same != open.end()) open.erase(same);
  // What the host kept for the browser goes with every browser, listed or not: a popup let
  // go shows pages that may have made temporary objects too.
  GuardCallback("OnBeforeClose", [&] {
    ForgetBrowserIdentity(browserId);
    tabUrls_.erase(browserId);
    LastNavigations().Forget(browserId);
    restarts_.Forget(browserId);
    RemoveTemporaryCustomObjects(browserId);
    RemoveCallSemaphore(browserId);
    // A page that went in the middle of its window.open leaves its features behind.
    ReplyStoreTake(PopupFeaturesKey(browserId));
  });
  BrowserEntry entry = FindBrowserEntry(browserId);
  if (entry.browserId == -1) return;
  RemoveBrowserEntry(browserId);
  // Closing the application browser ends the application even while other windows are
  // open: their browsers are let go here and close with the process.
  if (entry.type == kBrowserTypeApp) {
    open.clear();
    GuardCallback("OnBeforeClose", [&] { AppEvents().OnBeforeClose(browser); });
  }
  RunStep(BrowserStep::kBeforeClose, entry, browser);
  if (open.empty()) {
    GuardCallback("OnBeforeClose", [] {
      CloseAppRegistry();
      CloseReplyStore();
    });
    if (quitLoop_) quitLoop_();
  }
}

void BrowserClient::OnBeforeContextMenu(const std::shared_ptr<Browser>& browser,
                                        WebKitContextMenu* menu, unsigned hitContext) {
  const int browserId = browser->id();
  ApplyContextMenuRule(menu, hitContext, ProcessSettings().dev_mode,
                       [browserId](int command) { return MakeMenuAction(command, browserId); });
}

bool BrowserClient::OnPreKeyEvent(const std::shared_ptr<Browser>& browser,
                                  const KeyEvent& event) {
  switch (PreKeyEvent(heldKeys_, event, ProcessSettings().dev_mode)) {
    case KeyOutcome::kPass:
      return false;
    case KeyOutcome::kSwallow:
      return true;
    case KeyOutcome::kShowInspector:
      browser->ShowInspector();
      return true;
    case KeyOutcome::kCloseRequest:
      break;
  }
  // A tab window is one window whichever tab has the focus: the key closes it as its close
  // button does, every tab asked to close (each tab's "OnWindowClosing"), and no tab's own
  // close query is raised.
  if (RequestTabWindowClose(*browser)) return true;
  const BrowserEntry entry = FindBrowserEntry(browser->id());
  if (entry.browserId == -1) return true;
  if (StepHandlers().count({BrowserStep::kCloseRequest, entry.type}) == 0 &&
      entry.type == kBrowserTypeApp) {
    // The application browser sits in the hidden main window, whose close request is the
    // application's "OnWindowClosing".
    AppEvents().OnWindowClosing(browser);
    return true;
  }
  RunStep(BrowserStep::kCloseRequest, entry, browser);
  return true;
}

void BrowserClient::OnGotFocus(const std::shared_ptr<Browser>& browser) {
  const BrowserEntry entry = FindBrowserEntry(browser->id());
  if (entry.browserId != -1) RunStep(BrowserStep::kGotFocus, entry, browser);
}

void BrowserClient::ReleaseWhatPagesMade(int browserId) {
  // Their subscriptions first: nothing that closes below may call into the dead pages.
  Listeners().RemoveBrowser(browserId);
  if (WindowOperations* windows = RegisteredWindowOperations()) {
    windows->RemoveWinsMadeBy(browserId);
  }
  if (TrayOperations* trays = RegisteredTrayOperations()) {
    for (const std::string& name : RecordsOwnedBy(kTrayMapMember, browserId)) {
      trays->RemoveTray(name);
    }
  }
  RemoveTemporaryCustomObjects(browserId);
}

void BrowserClient::OnWebProcessTerminated(const std::shared_ptr<Browser>& browser,
                                           WebProcessEnd reason) {
  const BrowserEntry entry = FindBrowserEntry(browser->id());
  const std::string who = "the web process of browser " + std::to_string(browser->id()) +
                          (entry.type.empty() ? std::string() : " (" + entry.type + ")");
  // While the application ends its web processes die with it (Ctrl+C reaches them all at
  // once): none is started again.
  if (ApplicationEnding()) {
    WriteHostLog("[WebProcessTerminated]: " + who + " " + WebProcessEndText(reason) +
                     " while the application ends",
                 true);
    return;
  }
  if (restarts_.Restart(browser->id(), WebProcessRestarts::Clock::now())) {
    WriteHostLog("[WebProcessTerminated]: " + who + " " + WebProcessEndText(reason) +
                     "; loading " + browser->Url() + " again",
                 true);
    // The start page loaded again starts the application as the first time: nothing the
    // dead page made may stand in its way, and none of its listeners may be called.
    if (entry.type == kBrowserTypeApp) {
      GuardCallback("OnWebProcessTerminated", [&] { ReleaseWhatPagesMade(browser->id()); });
    }
    browser->Reload();
    return;
  }
  WriteHostLog("[WebProcessTerminated Error]: " + who + " " + WebProcessEndText(reason) +
                   " again within " + std::to_string(kWebProcessRestartWindow.count()) +
                   " s of its reload; given up",
               true);
  if (entry.type == kBrowserTypeApp) {
    if (fatalEnd_) fatalEnd_(kWebProcessLostExitCode);
    return;
  }
  // A window or page stays blank: its application hears of it as of a load that failed, and
  // may load it again or close it.
  if (entry.browserId == -1) return;
  const std::string url = browser->Url();
  BrowserEvent failed(BrowserEventKind::kLoadError, FailedLoad{MapLoadError(nullptr), url, url});
  RouteEvent(browser->id(), browser, failed);
}

namespace {

bool IsApplicationAddress(const std::string& url) {
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme != nullptr && g_strcmp0(scheme, kAppScheme) == 0;
}

}  // namespace

bool BrowserClient::TakesOverRedirect(const std::string& url, const LoadStarter& starter,
                                      const TrustedOrigins& trusted) {
  // A login or cookie round trip through a web server ends on the application's pages.
  return IsApplicationAddress(url) && StarterMayLoad(url, starter, trusted);
}

bool BrowserClient::StarterMayLoad(const std::string& url, const LoadStarter& starter,
                                   const TrustedOrigins& trusted) {
  if (starter.host || !IsApplicationAddress(url)) return true;
  return trusted.Trusts(starter.document) &&
         std::all_of(starter.mayAlsoBe.begin(), starter.mayAlsoBe.end(),
                     [&](const std::string& document) { return trusted.Trusts(document); });
}

bool BrowserClient::AppMayLoad(const std::string& url, const LoadStarter& starter) {
  return StarterMayLoad(url, starter, TrustedOrigins(ProcessSettings().app_id, TrustedOriginTexts()));
}

std::string BrowserClient::StarterText(const LoadStarter& starter) {
  return starter.document.empty() ? std::string("an unknown document") : starter.document;
}

std::string BrowserClient::RefusedStarterText(const LoadStarter& starter, const TrustedOrigins& trusted) {
  // The refusal is the untrusted document's that may have asked, not the trusted page's
  // beside it.
  if (trusted.Trusts(starter.document)) {
    for (const std::string& other : starter.mayAlsoBe) {
      if (!trusted.Trusts(other)) return StarterText(LoadStarter::Document(other));
    }
  }
  return StarterText(starter);
}

bool BrowserClient::MayLoadFor(const std::string& url, const LoadStarter& starter) {
  if (AppMayLoad(url, starter)) return true;
  WriteHostLog("[LoadRefused]: " + url + " asked for by " +
                   RefusedStarterText(starter, TrustedOrigins(ProcessSettings().app_id, TrustedOriginTexts())),
               true);
  return false;
}

bool BrowserClient::OnRedirectRefused(const std::shared_ptr<Browser>& browser,
                                      const std::string& url, const LoadStarter& starter) {
  if (!TakesOverRedirect(url, starter, TrustedOrigins(ProcessSettings().app_id, TrustedOriginTexts()))) {
    return false;
  }
  browser->LoadUrl(url);
  return true;
}

void BrowserClient::OnLoadEnd(const std::shared_ptr<Browser>& browser, bool failed) {
  if (LoadEndObserver()) LoadEndObserver()(browser, failed);
}

}  // namespace duvo3

namespace duvo3 {

void BrowserClient::OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
  RouteEvent(browser->id(), browser, event);
}

void BrowserClient::FillPopupFeatures(const std::shared_ptr<Browser>& opener,
                                      PopupRequest& request) {
  ReadPopupFeatures(opener->id(), request);
}

void BrowserClient::ReadPopupFeatures(int openerId, PopupRequest& request) {
  const Json::Value text = ReplyStoreTake(PopupFeaturesKey(openerId));
  if (!text.isString()) return;
  const PopupFeatures features = ParsePopupFeatures(text.asString());
  request.x = features.x;
  request.y = features.y;
  request.width = features.width;
  request.height = features.height;
}

void BrowserClient::OnPopupCreated(const std::shared_ptr<Browser>& opener,
                                   const std::shared_ptr<Browser>& popup, const PopupRequest&) {
  PopupCreated(opener->id(), popup);
}

void BrowserClient::PopupCreated(int openerId, const std::shared_ptr<Browser>& popup) {
  const BrowserEntry entry = FindBrowserEntry(openerId);
  if (entry.browserId != -1) RunStep(BrowserStep::kPopupCreated, entry, popup);
}

bool BrowserClient::GetAuthCredentials(const std::shared_ptr<Browser>&,
                                       const AuthChallenge& challenge,
                                       const std::shared_ptr<AuthCallback>& callback) {
  return HandleAuthCredentials(challenge, callback);
}

bool BrowserClient::OnConsoleMessage(const std::shared_ptr<Browser>& browser, int level,
                                     const std::string& message, const std::string& source,
                                     int line) {
  return HandleConsoleMessage(browser->id(), level, message, source, line);
}

}  // namespace duvo3
