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

// The application browser's events go to the application's senders. It raises no navigation
// events: nothing is cancelled.
constexpr EventRow<const RoutedBrowser> kAppEvents[] = {
    {BrowserEventKind::kAddressChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       BrowserProcess().app_info.url = event.Text();
       AppEvents().OnAddressChange(at.browser, true, event.Text());
     }},
    {BrowserEventKind::kTitleChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       AppEvents().OnTitleChange(at.browser, event.Text());
     }},
    {BrowserEventKind::kFaviconUrlChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       AppEvents().OnFaviconUrlChange(at.browser,
                                      FaviconUrlsText(event.Get<std::vector<std::string>>()));
     }},
    {BrowserEventKind::kStatusMessage,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       AppEvents().OnStatusMessage(at.browser, event.Text());
     }},
    {BrowserEventKind::kBeforeDownload,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       const DownloadEvent& download = event.Get<DownloadEvent>();
       event.taken = AppEvents().OnGetDownload(at.browserId, at.browser, download.item,
                                               download.suggestedName, event.download);
     }},
    {BrowserEventKind::kDownloadUpdated,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       AppEvents().OnDownloadUpdated(at.browser, event.Get<DownloadEvent>().item, event.download);
     }},
    {BrowserEventKind::kLoadComplete,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       const LoadEnd& end = event.Get<LoadEnd>();
       AppEvents().OnLoadEnd(at.browser, true, end.url, end.httpStatusCode);
     }},
    {BrowserEventKind::kFrameLoadComplete,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       const LoadEnd& end = event.Get<LoadEnd>();
       AppEvents().OnLoadEnd(at.browser, false, end.url, end.httpStatusCode);
     }},
    {BrowserEventKind::kLoadError,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       const FailedLoad& failed = event.Get<FailedLoad>();
       AppEvents().OnLoadError(at.browser, true, failed.error.code, failed.error.text,
                               failed.failedUrl, failed.frameUrl);
     }},
    {BrowserEventKind::kFrameLoadError,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       const FailedLoad& failed = event.Get<FailedLoad>();
       AppEvents().OnLoadError(at.browser, false, failed.error.code, failed.error.text,
                               failed.failedUrl, failed.frameUrl);
     }},
};

std::map<std::string, std::shared_ptr<BrowserEventTarget>>& Targets() {
  static std::map<std::string, std::shared_ptr<BrowserEventTarget>> targets{
      {kBrowserTypeApp, std::make_shared<TableEventTarget>(kAppEvents)}};
  return targets;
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

// Outside developer mode the developer tools' front end gets no page.
bool RefusesDevTools(const BrowserEvent& event) {
  return event.Get<NavigationRequest>().url == kDevToolsFrontEndUrl && !ProcessSettings().dev_mode;
}

// Its browser goes, once the engine's policy callback has returned. Nothing is routed or
// recorded then.
bool RefuseDevTools(const RoutedBrowser& at, BrowserEvent& event) {
  if (!RefusesDevTools(event)) return false;
  if (at.browser) {
    auto* held = new std::shared_ptr<Browser>(at.browser);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::shared_ptr<Browser>*>(data))->Destroy();
          return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Browser>*>(data); });
  }
  return true;
}

// What the router does itself with an event of any browser, before its target's row (`before`;
// true ends the event there) and after it.
struct RouterRow {
  BrowserEventKind kind;
  bool (*before)(const RoutedBrowser& at, BrowserEvent& event);
  void (*after)(const RoutedBrowser& at, BrowserEvent& event);
};

constexpr RouterRow kRouterRows[] = {
    {BrowserEventKind::kAddressChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       if (at.entry.browserId == -1) return true;
       RecordAddress(at.entry, event.Text());
       return false;
     },
     nullptr},
    {BrowserEventKind::kBeforeBrowse, RefuseDevTools,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       LastNavigations().Record(at.browserId, event.Get<NavigationRequest>());
     }},
    // A refused navigation is never told, however late its report comes.
    {BrowserEventKind::kNavigationPlaced,
     [](const RoutedBrowser&, BrowserEvent& event) { return RefusesDevTools(event); }, nullptr},
    // The developer tools' front end opening itself as a popup is cancelled in developer mode,
    // whoever asks: the tools have their own window and no owner decides for them.
    {BrowserEventKind::kBeforePopup,
     [](const RoutedBrowser&, BrowserEvent& event) {
       event.taken = event.Get<PopupRequest>().url == kDevToolsFrontEndUrl && ProcessSettings().dev_mode;
       return event.taken;
     },
     nullptr},
};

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

void RouteEvent(int browserId, const std::shared_ptr<Browser>& browser, BrowserEvent& event) {
  const BrowserEntry entry = FindBrowserEntry(browserId);
  const RoutedBrowser at{browserId, entry, browser};
  const RouterRow* own = nullptr;
  for (const RouterRow& row : kRouterRows) {
    if (row.kind == event.kind) own = &row;
  }
  if (own && own->before && own->before(at, event)) return;
  if (entry.browserId != -1) {
    auto found = Targets().find(entry.type);
    if (found != Targets().end()) found->second->Take(at, event);
  }
  if (own && own->after) own->after(at, event);
}

std::string FaviconUrlsText(const std::vector<std::string>& urls) {
  Json::Value list(Json::arrayValue);
  for (const std::string& url : urls) list.append(url);
  return JsonToText(list);
}

void RouteCopyData(const std::string& data) {
  AppEvents().OnProcessMessage(AppBrowser(), CopyDataText(data));
}

bool TakesOwnerZoom(const std::string& url) { return url.find(kAppUrlMarker) == std::string::npos; }

void ApplyOwnerZoom(const std::shared_ptr<Browser>& browser, const std::string& url,
                    std::optional<double> zoom) {
  if (!browser || !zoom || !TakesOwnerZoom(url)) return;
  if (*zoom != browser->ZoomLevel()) browser->SetZoomLevel(*zoom);
}

bool HandleConsoleMessage(int browserId, int level, const std::string& message,
                          const std::string& source, int line) {
  if (!ProcessSettings().dev_mode) return false;
  const BrowserEntry entry = FindBrowserEntry(browserId);
  WriteAppLog(entry.type, entry.name, source, message, level, line);
  return false;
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
