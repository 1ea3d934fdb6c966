#include "host/browser/event_routing.h"

#include <glib.h>

#include <cmath>
#include <map>

#include "host/browser/app_events.h"
#include "host/browser/main_window.h"
#include "host/browser/navigation_records.h"
#include "host/common/shared_state.h"
#include "host/startup/app_info.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "platform/copydata/copy_data_protocol.h"

namespace duvo3 {

namespace {

// The application browser's events go to the application's senders.
class AppEventTarget : public BrowserEventTarget {
 public:
  void OnAddressChange(const BrowserEntry&, const std::shared_ptr<Browser>& browser,
                       const std::string& url) override {
    AppEvents().OnAddressChange(browser, true, url);
  }
  void OnTitleChange(const BrowserEntry&, const std::shared_ptr<Browser>& browser,
                     const std::string& title) override {
    AppEvents().OnTitleChange(browser, title);
  }
  void OnFaviconUrlChange(const BrowserEntry&, const std::shared_ptr<Browser>& browser,
                          const std::string& urlsText) override {
    AppEvents().OnFaviconUrlChange(browser, urlsText);
  }
  void OnStatusMessage(const BrowserEntry&, const std::shared_ptr<Browser>& browser,
                       const std::string& text) override {
    AppEvents().OnStatusMessage(browser, text);
  }
  bool OnGetDownload(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                     const DownloadItemInfo& item, const std::string& suggestedName,
                     const std::shared_ptr<DownloadControl>& control) override {
    return AppEvents().OnGetDownload(entry.browserId, browser, item, suggestedName, control);
  }
  void OnDownloadUpdated(const BrowserEntry&, const std::shared_ptr<Browser>& browser,
                         const DownloadItemInfo& item,
                         const std::shared_ptr<DownloadControl>& control) override {
    AppEvents().OnDownloadUpdated(browser, item, control);
  }
  void OnLoadEnd(const BrowserEntry&, const std::shared_ptr<Browser>& browser, bool mainFrame,
                 const std::string& frameUrl, int httpStatusCode) override {
    AppEvents().OnLoadEnd(browser, mainFrame, frameUrl, httpStatusCode);
  }
  void OnLoadError(const BrowserEntry&, const std::shared_ptr<Browser>& browser, bool mainFrame,
                   const LoadError& error, const std::string& failedUrl,
                   const std::string& frameUrl) override {
    AppEvents().OnLoadError(browser, mainFrame, error.code, error.text, failedUrl, frameUrl);
  }
  // The application browser raises no navigation events: nothing is cancelled.
  bool OnBeforeBrowse(const BrowserEntry&, const std::shared_ptr<Browser>&,
                      const NavigationRequest&) override {
    return false;
  }
  void SetUrlOption(const BrowserEntry&, const std::string& url) override {
    BrowserProcess().app_info.url = url;
  }
};

std::map<std::string, std::shared_ptr<BrowserEventTarget>>& Targets() {
  static std::map<std::string, std::shared_ptr<BrowserEventTarget>> targets{
      {kBrowserTypeApp, std::make_shared<AppEventTarget>()}};
  return targets;
}

struct Routed {
  BrowserEntry entry;
  std::shared_ptr<BrowserEventTarget> target;
  explicit operator bool() const { return static_cast<bool>(target); }
};

// The browser's owner and its senders; empty when the browser is not listed or its kind has
// no senders (yet).
Routed Route(int browserId) {
  Routed routed;
  routed.entry = FindBrowserEntry(browserId);
  if (routed.entry.browserId == -1) return routed;
  auto found = Targets().find(routed.entry.type);
  if (found != Targets().end()) routed.target = found->second;
  return routed;
}

// The records of the shared registry keep the address of their browser's page.
void RecordAddress(const BrowserEntry& entry, const std::string& url) {
  // Only the address changes, in one update: a copy of the record written back whole would
  // undo what other processes filed meanwhile (for the application, in the whole document).
  // A record that is not there is not made.
  Json::Value members(Json::objectValue);
  if (entry.type != kObjectKindApp) members["name"] = entry.name;
  members["url"] = url;
  RegistryMerge(entry.type, members, entry.pname, MergeInto::kExistingRecord);
}

}  // namespace

void InstallCopyDataDefault() {
  SetMainWindowCopyDataHandler([](std::uint32_t, const std::string& data) { RouteCopyData(data); });
}

void SetBrowserEventTarget(const std::string& type, std::shared_ptr<BrowserEventTarget> target) {
  if (target) {
    Targets()[type] = std::move(target);
  } else {
    Targets().erase(type);
  }
}

void RouteAddressChange(int browserId, const std::shared_ptr<Browser>& browser,
                        const std::string& url) {
  const BrowserEntry entry = FindBrowserEntry(browserId);
  if (entry.browserId == -1) return;
  RecordAddress(entry, url);
  Routed routed = Route(browserId);
  if (!routed) return;
  routed.target->SetUrlOption(entry, url);
  routed.target->OnAddressChange(entry, browser, url);
}

void RouteTitleChange(int browserId, const std::shared_ptr<Browser>& browser,
                      const std::string& title) {
  if (Routed routed = Route(browserId)) routed.target->OnTitleChange(routed.entry, browser, title);
}

void RouteFaviconUrlChange(int browserId, const std::shared_ptr<Browser>& browser,
                           const std::vector<std::string>& urls) {
  Routed routed = Route(browserId);
  if (!routed) return;
  Json::Value list(Json::arrayValue);
  for (const std::string& url : urls) list.append(url);
  routed.target->OnFaviconUrlChange(routed.entry, browser, JsonToText(list));
}

void RouteStatusMessage(int browserId, const std::shared_ptr<Browser>& browser,
                        const std::string& text) {
  if (Routed routed = Route(browserId)) routed.target->OnStatusMessage(routed.entry, browser, text);
}

bool RouteBeforeDownload(int browserId, const std::shared_ptr<Browser>& browser,
                         const DownloadItemInfo& item, const std::string& suggestedName,
                         const std::shared_ptr<DownloadControl>& control) {
  Routed routed = Route(browserId);
  if (!routed) return false;
  return routed.target->OnGetDownload(routed.entry, browser, item, suggestedName, control);
}

void RouteDownloadUpdated(int browserId, const std::shared_ptr<Browser>& browser,
                          const DownloadItemInfo& item,
                          const std::shared_ptr<DownloadControl>& control) {
  if (Routed routed = Route(browserId)) {
    routed.target->OnDownloadUpdated(routed.entry, browser, item, control);
  }
}

void RouteLoadEnd(int browserId, const std::shared_ptr<Browser>& browser, const std::string& url,
                  int httpStatusCode) {
  if (Routed routed = Route(browserId)) {
    routed.target->OnLoadEnd(routed.entry, browser, true, url, httpStatusCode);
  }
}

void RouteLoadError(int browserId, const std::shared_ptr<Browser>& browser, const LoadError& error,
                    const std::string& failedUrl, const std::string& frameUrl) {
  if (Routed routed = Route(browserId)) {
    routed.target->OnLoadError(routed.entry, browser, true, error, failedUrl, frameUrl);
  }
}

bool RouteOpenUrlFromTab(int browserId, const std::shared_ptr<Browser>& browser,
                         const PopupRequest& request) {
  Routed routed = Route(browserId);
  return routed && routed.target->OnOpenUrlFromTab(routed.entry, browser, request);
}

bool RouteBeforePopup(int browserId, const std::shared_ptr<Browser>& browser,
                      const PopupRequest& request) {
  // The developer tools' front end opening itself as a popup is cancelled in developer mode,
  // whoever asks: the tools have their own window and no owner decides for them.
  if (request.url == kDevToolsFrontEndUrl && ProcessSettings().dev_mode) return true;
  Routed routed = Route(browserId);
  return routed && routed.target->OnBeforePopup(routed.entry, browser, request);
}

bool RouteCertificateError(int browserId, const std::shared_ptr<Browser>& browser,
                           const CertificateError& error,
                           const std::shared_ptr<CertificateDecision>& decision) {
  Routed routed = Route(browserId);
  return routed && routed.target->OnCertificateError(routed.entry, browser, error, decision);
}

void RouteResourceLoadComplete(int browserId, const std::shared_ptr<Browser>& browser,
                               const ResourceLoad& load) {
  if (Routed routed = Route(browserId)) {
    routed.target->OnResourceLoadComplete(routed.entry, browser, load);
  }
}

void RouteCopyData(const std::string& data) {
  AppEvents().OnProcessMessage(AppBrowser(), CopyDataText(data));
}

bool TakesOwnerZoom(const std::string& url) { return url.find(kAppUrlMarker) == std::string::npos; }

void HandleLoadStart(int browserId, const std::shared_ptr<Browser>& browser,
                     const std::string& url) {
  if (!browser || !TakesOwnerZoom(url)) return;
  Routed routed = Route(browserId);
  if (!routed) return;
  std::optional<double> zoom = routed.target->ZoomLevelOption(routed.entry);
  if (!zoom) return;
  if (*zoom != browser->ZoomLevel()) browser->SetZoomLevel(*zoom);
}

bool HandleConsoleMessage(int browserId, int level, const std::string& message,
                          const std::string& source, int line) {
  if (!ProcessSettings().dev_mode) return false;
  const BrowserEntry entry = FindBrowserEntry(browserId);
  WriteAppLog(entry.type, entry.name, source, message, level, line);
  return false;
}

bool HandleBeforeBrowse(int browserId, const std::shared_ptr<Browser>& browser,
                        const NavigationRequest& request) {
  if (request.url == kDevToolsFrontEndUrl && !ProcessSettings().dev_mode) {
    if (browser) {
      // Not from inside the engine's policy callback: the view goes once it has returned.
      auto* held = new std::shared_ptr<Browser>(browser);
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<Browser>*>(data))->Destroy();
            return G_SOURCE_REMOVE;
          },
          held, [](gpointer data) { delete static_cast<std::shared_ptr<Browser>*>(data); });
    }
    return false;
  }
  bool cancel = false;
  if (Routed routed = Route(browserId)) {
    cancel = routed.target->OnBeforeBrowse(routed.entry, browser, request);
  }
  LastNavigations().Record(browserId, request);
  return cancel;
}

bool HandleAuthCredentials(const AuthChallenge& challenge,
                           const std::shared_ptr<AuthCallback>& callback) {
  // A retry means the proxy refused the configured pair; sending it again would only repeat
  // the refusal (and could lock the account on a proxy that counts failures).
  if (!challenge.isProxy || challenge.isRetry || BrowserProcess().proxy_user_name.empty() ||
      challenge.scheme == kAppSchemeName) {
    return false;
  }
  if (callback) callback->Continue(BrowserProcess().proxy_user_name, BrowserProcess().proxy_password);
  return true;
}

}  // namespace duvo3
