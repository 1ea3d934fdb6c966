#include "iepage/browser/ie_new_windows.h"

#include <gtk/gtk.h>

#include <optional>
#include <utility>
#include <vector>

#include <json/json.h>

#include "host/browser/event_sender.h"
#include "host/browser/shutdown.h"
#include "host/common/app_registry.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/shared_state.h"
#include "iepage/browser/ie_page_core.h"
#include "iepage/browser/ie_page_events.h"
#include "iepage/browser/ie_popup_dialog.h"
#include "lib/base/files.h"
#include "lib/base/recent_entries.h"
#include "lib/base/text.h"
#include "windows/browser/page_core.h"
#include "windows/browser/win_host.h"
#include "windows/common/page_options.h"

namespace duvo3 {

namespace {

// Accepted new windows' starters are kept for their URLs, this many at most.
inline constexpr std::size_t kKeptNewWindows = 32;

// A URL of a new window with the document that asked for it.
struct StartedUrl {
  std::string url;
  LoadStarter starter;
};
// The latest documents that asked for URLs, by URL.
using StartedUrls = RecentEntries<std::string, LoadStarter>;

// Whose new window the temporary page is: the opener's listener of "OnEvaluateNewWindow"
// hears of its navigations, each reported with who asked for it.
struct TempPageOrigin {
  std::string pageName;
  std::string openerName;
  std::string winName;
  // The new window's own request, whose first navigation it asked for.
  std::optional<StartedUrl> request;
  StartedUrls reported{kKeptNewWindows};
};

// The latest starter of `url` in `urls`, else an unknown document.
LoadStarter StarterIn(const StartedUrls& urls, const std::string& url) {
  const LoadStarter* starter = urls.Find(url);
  return starter != nullptr ? *starter : LoadStarter::Document(std::string());
}

// The accepted new windows' URLs with their starters.
StartedUrls& AcceptedNewWindows() {
  static StartedUrls accepted{kKeptNewWindows};
  return accepted;
}

// The latest temporary page's origin; only the page that the shared text names reports.
std::optional<TempPageOrigin>& LatestOrigin() {
  static std::optional<TempPageOrigin> origin;
  return origin;
}

// The temporary page is decided (or dropped): it is no longer named.
void ForgetPendingName() {
  RegistryRemove(kRegistryKindCustomObj, TempIePageKey(), "");
  LatestOrigin().reset();
}

// The GUID text keeps one group in lower case; the name is all upper case.
std::string NewTempPageName() {
  std::string guid = NewGuidText();
  return kTempIePagePrefix + ToUpper(guid);
}

// The temporary page for the opener's new window: hidden at the opener's rectangle in the
// opener's window, anchored on all four sides, silent as the opener, with the record keys of
// a temporary page.
void EnterTempPage(BrowserWinHost& win, const BrowserPageHost& opener, const std::shared_ptr<Browser>& popup,
                   const PopupRequest& request) {
  // Refused before the registry names it as the page waiting for its decision.
  if (!OpenSharedStateForNewBrowser(popup->id(), "a new IE popup")) {
    popup->Destroy();
    return;
  }
  const PageOptions& from = opener.options();
  PageOptions options;
  options.type = kIePageRecordType;
  options.left = from.left;
  options.top = from.top;
  options.width = from.width;
  options.height = from.height;
  options.akLeft = options.akTop = options.akRight = options.akBottom = true;
  options.silent = from.silent;
  // Hidden until the opener's listener accepts it.
  options.visible = false;

  const std::string name = NewTempPageName();
  Json::Value record(Json::objectValue);
  record["width"] = options.width;
  record["top"] = options.top;
  record["left"] = options.left;
  record["height"] = options.height;
  record["url"] = "";
  record["type"] = kIePageRecordType;
  record["silent"] = options.silent;
  record["name"] = name;
  record["winName"] = win.name();
  record["browserId"] = popup->id();
  Json::Value named(Json::objectValue);
  named["name"] = TempIePageKey();
  named["data"] = name;

  // The page still waiting for its decision gives way to this one in one update of the
  // registry: an opener's listener busy with the former page never reads a window without a
  // waiting page, or a waiting name without its page.
  const std::string pending = TempIePageName();
  std::vector<std::shared_ptr<BrowserWinHost>> holders;
  for (const auto& [winName, holder] : BrowserWinObjects()) {
    if (!pending.empty() && holder && holder->iePages().count(pending) != 0) {
      holders.push_back(holder);
    }
  }
  std::vector<RegistryOperation> operations;
  for (const auto& holder : holders) {
    operations.push_back(RegistryOperation::Erase(kRegistryKindIePage, pending, holder->name()));
  }
  operations.push_back(
      RegistryOperation::Blend(kRegistryKindIePage, record, win.name(), MergeInto::kAnyRecord));
  operations.push_back(RegistryOperation::Store(kRegistryKindCustomObj, named, ""));
  RegistryChange(operations);
  // Its view and objects go after; the waiting name is this page's already.
  for (const auto& holder : holders) RemoveIePageObject(*holder, pending);
  LatestOrigin() = TempPageOrigin{name, opener.name(), win.name(), StartedUrl{request.url, request.starter}};
  if (!EnterIePage(win, name, std::move(record), options, popup)) popup->Destroy();
}

// The temporary page waiting for its decision, whose view is `view`, navigates to `url`: the
// opener's listener is told. The new window's own request is its first navigation; the page's
// document asks for any later one.
void ReportTempPageTarget(const BrowserPageHost& page, const Browser& view, const std::string& url) {
  if (!LatestOrigin() || page.name() != LatestOrigin()->pageName ||
      page.name() != TempIePageName()) {
    return;
  }
  std::optional<StartedUrl>& first = LatestOrigin()->request;
  LoadStarter starter = LoadStarter::Document(view.Url());
  if (first && first->url == url) starter = first->starter;
  first.reset();
  LatestOrigin()->reported.Put(url, std::move(starter));
  if (std::shared_ptr<BrowserPageHost> opener =
          FindIePage(LatestOrigin()->winName, LatestOrigin()->openerName)) {
    SendIeEvent(*opener, kIePageEventEvaluateNewWindow, EventItems({url, "", ""}));
  }
}

}  // namespace

bool AllowIeNewWindow(const Browser& opener) { return IePageOf(opener) != nullptr; }

void PlaceIeNewWindow(const Browser& opener, const std::shared_ptr<Browser>& popup,
                      const PopupRequest& request) {
  std::shared_ptr<BrowserPageHost> page = IePageOf(opener);
  if (!page || !popup) return;
  std::shared_ptr<BrowserWinHost> win = FindWin(page->winName());
  if (!PageListens(*page, kIePageEventEvaluateNewWindow) || !win) {
    OpenIePopupDialog(popup);
    return;
  }
  EnterTempPage(*win, *page, popup, request);
}

void EvaluateTempIePageNavigation(const Browser& browser, const NavigationRequest& request) {
  // A server's redirect is the same navigation, already reported.
  if (request.redirect) return;
  if (std::shared_ptr<BrowserPageHost> page = IePageOf(browser)) {
    ReportTempPageTarget(*page, browser, request.url);
  }
}

void ContinueNewWindow(BrowserPageHost& opener, const std::string& url) {
  const std::string temp = TempIePageName();
  std::shared_ptr<BrowserPageHost> page = temp.empty() ? nullptr : FindIePage(opener.winName(), temp);
  if (!page) return;
  if (LatestOrigin() && LatestOrigin()->pageName == temp) {
    AcceptedNewWindows().Put(url, StarterIn(LatestOrigin()->reported, url));
  }
  ForgetPendingName();
  std::shared_ptr<BrowserWinHost> win = FindWin(opener.winName());
  page->options().visible = true;
  page->options().enabled = true;
  if (win) MountPageView(*win, *page);
  SendIeEvent(opener, kIePageEventNewWindow2,
              EventItems({url, temp.substr(std::string(kTempIePagePrefix).size())}));
}

LoadStarter NewIeWindowStarter(const std::string& url) { return StarterIn(AcceptedNewWindows(), url); }

void ForgetRemovedTempIePage(const std::string& name) {
  if (!name.empty() && name == TempIePageName()) ForgetPendingName();
}

}  // namespace duvo3
