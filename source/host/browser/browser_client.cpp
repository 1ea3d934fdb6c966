#include "host/browser/browser_client.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <exception>

#include "host/browser/app_events.h"
#include "host/common/browser_identity.h"
#include "host/browser/event_routing.h"
#include "host/browser/navigation_records.h"
#include "host/common/call_semaphore.h"
#include "host/common/shared_state.h"
#include "lib/base/app_values.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

void QuitMainLoop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

bool ReleasedHere(const std::optional<ReplyRule>& rule) {
  return !rule || (*rule != ReplyRule::kAnsweredLater && *rule != ReplyRule::kAnsweredElsewhere);
}

}  // namespace

std::shared_ptr<BrowserClient> BrowserClient::Create() {
  std::shared_ptr<BrowserClient> client(new BrowserClient());
  client->quitLoop_ = QuitMainLoop;
  BrowserClientInstance() = client;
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

std::map<std::string, BrowserClient::BeforeCloseHandler>& BrowserClient::BeforeCloseHandlers() {
  static std::map<std::string, BeforeCloseHandler> handlers;
  return handlers;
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

void BrowserClient::SetBeforeCloseHandler(const std::string& type, BeforeCloseHandler handler) {
  BeforeCloseHandlers()[type] = std::move(handler);
}

void BrowserClient::SetQuitLoop(std::function<void()> quit) { quitLoop_ = std::move(quit); }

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
    std::optional<ReplyRule> rule;
    if (const std::optional<ObjectAddress> address = message.Address()) {
      auto executor = Executors().find(address->kind);
      if (executor != Executors().end()) rule = executor->second->Execute(source, message);
    }
    if (message.Waits() && ReleasedHere(rule)) {
      ReleaseCallSemaphore(source.browserId, message.sequence);
    }
  } catch (const std::exception& error) {
    WriteHostLog(std::string(kRouterErrorPrefix) + error.what(), true);
  } catch (const std::string& text) {
    WriteHostLog(kRouterErrorPrefix + text, true);
  } catch (const char* text) {
    WriteHostLog(std::string(kRouterErrorPrefix) + (text ? text : ""), true);
  } catch (...) {
    WriteHostLog(std::string(kRouterErrorPrefix) + kRouterUnknownError, true);
  }
}

void BrowserClient::OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                             const ObjectMessage& message, bool fromRenderer) {
  RouteBrowserMessage(MessageSource{browser->id(), browser}, message, fromRenderer);
}

void BrowserClient::OnAfterCreated(const std::shared_ptr<Browser>& browser) {
  BrowserCreated(browser->id(), browser);
  if (!PendingTabUrl().empty()) {
    std::string url;
    url.swap(PendingTabUrl());
    browser->LoadUrl(url);
  }
}

void BrowserClient::BrowserCreated(int browserId, const std::shared_ptr<Browser>& browser) {
  OpenSharedState(browserId);
  OpenBrowsers().push_back(browser);
}

bool BrowserClient::DoClose(const std::shared_ptr<Browser>& browser) {
  BrowserEntry entry = FindBrowserEntry(browser->id());
  if (entry.browserId == -1) return false;
  auto handler = CloseHandlers().find(entry.type);
  if (handler != CloseHandlers().end() && handler->second) return handler->second(entry, browser);
  // A close request of the application browser is the application's "OnWindowClosing".
  if (entry.type == kBrowserTypeApp) return AppEvents().OnWindowClosing(browser);
  return false;
}

void BrowserClient::OnBeforeClose(const std::shared_ptr<Browser>& browser) {
  BrowserClosing(browser->id(), browser);
}

void BrowserClient::BrowserClosing(int browserId, const std::shared_ptr<Browser>& browser) {
  // What fails skips the remaining steps, the end check included, for this browser.
  GuardCallback("OnBeforeClose", [&] {
    auto& open = OpenBrowsers();
    auto same = std::find(open.begin(), open.end(), browser);
    if (same != open.end()) open.erase(same);
    BrowserEntry entry = FindBrowserEntry(browserId);
    if (entry.browserId == -1) return;
    RemoveBrowserEntry(browserId);
    ForgetBrowserIdentity(browserId);
    LastNavigations().Forget(browserId);
    // Closing the application browser ends the application even while other windows are
    // open: their browsers are let go here and close with the process.
    if (entry.type == kBrowserTypeApp) {
      open.clear();
      AppEvents().OnBeforeClose(browser);
    }
    auto handler = BeforeCloseHandlers().find(entry.type);
    if (handler != BeforeCloseHandlers().end() && handler->second) handler->second(entry, browser);
    if (open.empty()) {
      CloseAppRegistry();
      CloseReplyStore();
      if (quitLoop_) quitLoop_();
    }
  });
}

void BrowserClient::OnLoadEnd(const std::shared_ptr<Browser>& browser, bool failed) {
  if (LoadEndObserver()) LoadEndObserver()(browser, failed);
}

}  // namespace duvo3

namespace duvo3 {

void BrowserClient::OnLoadStart(const std::shared_ptr<Browser>& browser, const std::string& url) {
  HandleLoadStart(browser->id(), browser, url);
}

void BrowserClient::OnLoadComplete(const std::shared_ptr<Browser>& browser, const std::string& url,
                                   int httpStatusCode) {
  RouteLoadEnd(browser->id(), browser, url, httpStatusCode);
}

void BrowserClient::OnLoadError(const std::shared_ptr<Browser>& browser, const LoadError& error,
                                const std::string& failedUrl) {
  RouteLoadError(browser->id(), browser, error, failedUrl, browser->Url());
}

void BrowserClient::OnTitleChange(const std::shared_ptr<Browser>& browser,
                                  const std::string& title) {
  RouteTitleChange(browser->id(), browser, title);
}

void BrowserClient::OnAddressChange(const std::shared_ptr<Browser>& browser,
                                    const std::string& url) {
  RouteAddressChange(browser->id(), browser, url);
}

void BrowserClient::OnStatusMessage(const std::shared_ptr<Browser>& browser,
                                    const std::string& text) {
  RouteStatusMessage(browser->id(), browser, text);
}

void BrowserClient::OnFaviconURLChange(const std::shared_ptr<Browser>& browser,
                                       const std::vector<std::string>& urls) {
  RouteFaviconUrlChange(browser->id(), browser, urls);
}

bool BrowserClient::OnBeforeBrowse(const std::shared_ptr<Browser>& browser,
                                   const NavigationRequest& request) {
  return HandleBeforeBrowse(browser->id(), browser, request);
}

bool BrowserClient::OnBeforeDownload(const std::shared_ptr<Browser>& browser,
                                     const DownloadItemInfo& item, const std::string& suggestedName,
                                     const std::shared_ptr<DownloadControl>& control) {
  return RouteBeforeDownload(browser->id(), browser, item, suggestedName, control);
}

void BrowserClient::OnDownloadUpdated(const std::shared_ptr<Browser>& browser,
                                      const DownloadItemInfo& item,
                                      const std::shared_ptr<DownloadControl>& control) {
  RouteDownloadUpdated(browser->id(), browser, item, control);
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
