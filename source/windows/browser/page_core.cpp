#include "windows/browser/page_core.h"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_routing.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/shared_state.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/content_types.h"
#include "lib/base/json_members.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_events.h"
#include "windows/browser/page_executor.h"
#include "windows/browser/page_host.h"
#include "windows/browser/popups.h"
#include "windows/browser/view_window.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

// The page's rectangle in the window's overlay: its options are relative to the window's
// view, which sits inside the window's own border (a tab's view has none of its own).
Band OverlayBand(const BrowserWinHost& win, const PageOptions& options) {
  const int inset = win.isTab() ? 0 : ViewInset(win.options());
  return Band{inset + options.left, inset + options.top, options.width, options.height};
}

// Where the window's pages are placed: over its native window's view, or, for a tab of a tab
// window, over the tab's own page, which shows them while the tab is selected.
GtkWidget* PageContainer(const BrowserWinHost& win) {
  if (win.window() == nullptr) return nullptr;
  if (!win.isTab()) return win.window();
  if (!win.browser() || win.browser()->closed()) return nullptr;
  return gtk_widget_get_parent(win.browser()->widget());
}

void PlacePageView(const BrowserPageHost& page) {
  std::shared_ptr<BrowserWinHost> win = FindWin(page.winName());
  if (!win || !page.browser()) return;
  if (GtkWidget* container = PageContainer(*win)) {
    PlaceOverlayChild(container, page.browser()->widget(), OverlayBand(*win, page.options()));
  }
}

GtkWidget* ViewOf(const BrowserPageHost& page) {
  return page.browser() && !page.browser()->closed() ? page.browser()->widget() : nullptr;
}

void ShowPageView(const BrowserPageHost& page, bool visible) {
  if (GtkWidget* view = ViewOf(page)) gtk_widget_set_visible(view, visible);
}

// Drops the page's listeners, record and held decisions and destroys its view. Taken out of
// its window first: the browser's end reaches back for the page and finds it gone. Its
// listeners hear of the browser's end first unless the browser had already gone (its
// before-close told them).
void ForgetPage(BrowserWinHost& win, const std::string& name, OwnRecord record = OwnRecord::kGoes) {
  auto found = win.pages().find(name);
  std::shared_ptr<BrowserPageHost> page = found != win.pages().end() ? found->second : nullptr;
  if (page && page->browser() && !page->browser()->closed()) SendPageBeforeClose(*page);
  if (page) win.pages().erase(found);
  Listeners().RemoveObject(ObjectAddress{ObjectKind::kPage, name, win.name()});
  if (!page) return;
  if (record == OwnRecord::kGoes) {
    RemoveOwnRecord(kRegistryKindPage, name, win.name(), page->browser() ? page->browser()->id() : -1);
  }
  DropHeldDecisions(page->pendingCertificates());
  if (page->browser() && !page->browser()->closed()) page->browser()->Destroy();
  // The window's own view has to paint again where the page was.
  if (win.browser() && !win.browser()->closed()) gtk_widget_queue_draw(win.browser()->widget());
}

int& GeometryOption(PageOptions& options, std::string_view name) {
  if (name == "left") return options.left;
  if (name == "top") return options.top;
  if (name == "width") return options.width;
  return options.height;
}

bool& AnchorOption(PageOptions& options, std::string_view name) {
  if (name == "akLeft") return options.akLeft;
  if (name == "akTop") return options.akTop;
  if (name == "akRight") return options.akRight;
  return options.akBottom;
}

Recorded SetGeometry(BrowserPageHost& page, const Json::Value& object, const char* name) {
  const int value = JsonGetInt(object, name, 0);
  int& option = GeometryOption(page.options(), name);
  if (value == option) return Recorded::kNo;
  option = value;
  PlacePageView(page);
  return Recorded::kYes;
}

Recorded SetAnchor(BrowserPageHost& page, const Json::Value& object, const char* name) {
  const bool value = JsonGetBool(object, name, false);
  bool& option = AnchorOption(page.options(), name);
  if (value == option) return Recorded::kNo;
  option = value;
  return Recorded::kYes;
}

Recorded SetVisible(BrowserPageHost& page, const Json::Value& object, const char* name) {
  const bool value = JsonGetBool(object, name, false);
  if (value == page.options().visible) return Recorded::kNo;
  page.options().visible = value;
  ShowPageView(page, value);
  return Recorded::kYes;
}

Recorded SetUrl(BrowserPageHost& page, const Json::Value& object, const char* name) {
  std::string url = JsonGetString(object, name, "");
  NormalizePageUrl(url, ProcessSettings().app_id);
  page.options().url = url;
  if (page.browser() && !page.browser()->closed()) page.browser()->LoadUrl(url);
  return Recorded::kYes;
}

Recorded SetEnabled(BrowserPageHost& page, const Json::Value& object, const char* name) {
  page.options().enabled = JsonGetBool(object, name, false);
  if (GtkWidget* view = ViewOf(page)) gtk_widget_set_sensitive(view, page.options().enabled);
  return Recorded::kYes;
}

Recorded SetZoomLevel(BrowserPageHost& page, const Json::Value& object, const char* name) {
  page.options().zoomLevel = JsonGetDouble(object, name, 0);
  if (page.browser() && !page.browser()->closed()) {
    page.browser()->SetZoomLevel(page.options().zoomLevel);
  }
  return Recorded::kYes;
}

Recorded SetDefaultDownloadPath(BrowserPageHost& page, const Json::Value& object, const char* name) {
  page.options().defaultDownloadPath = JsonGetString(object, name, "");
  return Recorded::kYes;
}

Recorded SetShowDownloadDlg(BrowserPageHost& page, const Json::Value& object, const char* name) {
  page.options().showDownloadDlg = JsonGetBool(object, name, false);
  return Recorded::kYes;
}

constexpr PagePropertyRow kPageProperties[] = {
    {"top", SetGeometry},
    {"left", SetGeometry},
    {"width", SetGeometry},
    {"height", SetGeometry},
    {"url", SetUrl},
    {"visible", SetVisible},
    {"enabled", SetEnabled},
    {"zoomLevel", SetZoomLevel},
    {"akLeft", SetAnchor},
    {"akTop", SetAnchor},
    {"akRight", SetAnchor},
    {"akBottom", SetAnchor},
    {"defaultDownloadPath", SetDefaultDownloadPath},
    {"showDownloadDlg", SetShowDownloadDlg},
};

// Writes the members into the page's record (of the page's kind), when it has one: soon, with
// the other writes of a flood (the record lies in its window's, which may be large).
void RecordPageMembers(const BrowserPageHost& page, const Json::Value& members) {
  Json::Value named = members;
  named["name"] = page.name();
  RegistryMergeSoon(KindWord(page.kind()), named, page.winName());
}

// The window's pages in name order, then its IE pages in name order.
std::vector<std::pair<std::string, std::shared_ptr<BrowserPageHost>>> AllPages(BrowserWinHost& win) {
  std::vector<std::pair<std::string, std::shared_ptr<BrowserPageHost>>> all(win.pages().begin(),
                                                                     win.pages().end());
  all.insert(all.end(), win.iePages().begin(), win.iePages().end());
  return all;
}

// The page whose own browser this is, or null.
std::shared_ptr<BrowserPageHost> PageOfBrowser(const BrowserEntry& entry) {
  std::shared_ptr<BrowserPageHost> page = FindPage(entry.pname, entry.name);
  if (!page || !page->browser() || page->browser()->id() != entry.browserId) return nullptr;
  return page;
}

std::optional<EventOwner> PageOwnerOf(const BrowserEntry& entry) {
  if (std::shared_ptr<BrowserPageHost> page = PageOfBrowser(entry)) return PageEventOwner(*page);
  return std::nullopt;
}

// What a page does itself with the engine's events of its own browser, in place of the shared
// senders' rows: its popups go by the page's rules; its options follow its browser: the url it went
// to, the zoom each load takes.
constexpr EventRow<const RoutedBrowser> kPageEvents[] = {
    {BrowserEventKind::kAddressChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       std::shared_ptr<BrowserPageHost> page = PageOfBrowser(at.entry);
       if (!page) return;
       page->options().url = event.Text();
       TakeOwnerEvent(PageEventOwner(*page), at.entry.browserId, event);
     }},
    {BrowserEventKind::kLoadStart,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       if (std::shared_ptr<BrowserPageHost> page = PageOfBrowser(at.entry)) {
         ApplyOwnerZoom(at.browser, event.Text(), page->options().zoomLevel);
       }
     }},
    {BrowserEventKind::kBeforePopup,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       std::shared_ptr<BrowserPageHost> page = PageOfBrowser(at.entry);
       event.taken = page && SendPageBeforePopup(*page, event.Get<PopupRequest>());
     }},
};

}  // namespace

void ModifyPageProperty(BrowserPageHost& page, const std::string& property, const Json::Value& object,
                        std::span<const PagePropertyRow> ownRows) {
  const PagePropertyRow* found = nullptr;
  for (std::span<const PagePropertyRow> rows : {ownRows, std::span<const PagePropertyRow>(kPageProperties)}) {
    for (const PagePropertyRow& row : rows) {
      if (found == nullptr && property == row.name) found = &row;
    }
  }
  if (found != nullptr && found->body(page, object, found->name) == Recorded::kNo) return;
  Json::Value member(Json::objectValue);
  member[property] = object.isObject() ? object[property] : Json::Value();
  RecordPageMembers(page, member);
}

void MountPageView(BrowserWinHost& win, BrowserPageHost& page) {
  GtkWidget* view = ViewOf(page);
  if (view == nullptr) return;
  const PageOptions& options = page.options();
  gtk_widget_set_visible(view, options.visible);
  gtk_widget_set_sensitive(view, options.enabled);
  if (options.zoomLevel != 0) page.browser()->SetZoomLevel(options.zoomLevel);
  if (win.window() == nullptr && options.isView) {
    MakeViewWindow(view);
    return;
  }
  if (GtkWidget* container = PageContainer(win)) {
    PlaceOverlayChild(container, view, OverlayBand(win, options));
  }
  RaiseOverlayChild(view);
}

std::shared_ptr<BrowserPageHost> EnterPage(BrowserWinHost& win, const std::string& name, Json::Value record,
                                    const PageOptions& options, std::shared_ptr<Browser> browser,
                                    ObjectKind kind, MergeInto recordInto) {
  // The kind's word names its identity type and its record kind alike.
  const char* word = KindWord(kind);
  auto page = std::make_shared<BrowserPageHost>(name, win.name(), options, browser, kind);
  (kind == ObjectKind::kIePage ? win.iePages() : win.pages())[name] = page;
  if (kind == ObjectKind::kPage) AddBrowserEntry(browser->id(), kBrowserTypePage, name, win.name());
  RecordBrowserIdentity(BrowserIdentity{browser->id(), word, name, win.name()});
  record["name"] = name;
  record["winName"] = win.name();
  record["browserId"] = browser->id();
  // Completes the record the creating page filed, whatever it added since.
  RegistryMerge(word, record, win.name(), recordInto);
  MountPageView(win, *page);
  return page;
}

bool CreatePageObject(BrowserWinHost& win, const std::string& name, const std::string& optionsText,
                      MergeInto recordInto) {
  if (name.empty() || optionsText.empty() || win.pages().count(name) != 0) return false;
  Json::Value object = ParseJsonText(optionsText);
  PageOptions options = ParsePageOptions(object);
  std::string url = options.url;
  // A page made with an empty url takes over the popup kept for a later window or page.
  const LoadStarter starter = AdoptStashedPopup(url);
  NormalizePageUrl(url, ProcessSettings().app_id);
  options.url = url;

  BrowserOptions browserOptions;
  browserOptions.runHidden = !options.visible;
  browserOptions.developerExtras = ProcessSettings().dev_mode;
  std::shared_ptr<Browser> browser = Browser::Create(browserOptions, BrowserProcess().client);
  if (!browser) return false;

  EnterPage(win, name, std::move(object), options, browser, ObjectKind::kPage, recordInto);
  browser->LoadUrl(url, starter);
  return true;
}

bool CreatePageForPage(BrowserWinHost& win, const std::string& name, const std::string& optionsText) {
  // The page filed the record before it sent the message, and drops it again on removePage
  // before it sends that: were the page to record itself anew, the window's pages would list
  // a page already removed until the removal came here.
  return CreatePageObject(win, name, optionsText, MergeInto::kExistingRecord);
}

bool RemovePageObject(BrowserWinHost& win, const std::string& name) {
  if (name.empty()) return false;
  ForgetPage(win, name);
  return true;
}

bool RemovePageForPage(BrowserWinHost& win, const std::string& name) {
  if (name.empty()) return false;
  ForgetPage(win, name, OwnRecord::kAlreadyDropped);
  return true;
}

void RemoveOwnRecord(const char* kind, const std::string& name, const std::string& winName,
                     int browserId) {
  bool own = false;
  RegistryVisit(kind, name, winName, [&](const Json::Value& record) {
    if (!record.isObject()) return;
    const Json::Value& named = record["browserId"];
    own = !named.isInt() || named.asInt() == browserId;
  });
  if (own) RegistryRemove(kind, name, winName);
}

void RemoveAllPages(BrowserWinHost& win) {
  while (!win.pages().empty()) ForgetPage(win, win.pages().begin()->first);
}

Band AnchoredPageBand(const PageOptions& options, const Band& previous, const Band& current) {
  const int dw = current.width - previous.width;
  const int dh = current.height - previous.height;
  Band band{options.left, options.top, options.width, options.height};
  if (options.akRight && !options.akLeft) band.x += dw;
  if (options.akBottom && !options.akTop) band.y += dh;
  if (options.akLeft && options.akRight) band.width += dw;
  if (options.akTop && options.akBottom) band.height += dh;
  return band;
}

void LayoutAnchoredPages(BrowserWinHost& win, const Band& previous) {
  if (previous == Band{}) return;
  for (const auto& [name, page] : AllPages(win)) {
    PageOptions& options = page->options();
    if (!options.akLeft && !options.akTop && !options.akRight && !options.akBottom) continue;
    const Band band = AnchoredPageBand(options, previous, win.clientRect());
    if (band == GeometryOf(options)) continue;
    SetGeometry(options, band);
    PlacePageView(*page);
    if (options.visible) {
      if (GtkWidget* view = ViewOf(*page)) RaiseOverlayChild(view);
    }
    Json::Value members(Json::objectValue);
    PutGeometry(members, band);
    RecordPageMembers(*page, members);
  }
}

void RaiseVisiblePages(BrowserWinHost& win) {
  for (const auto& [name, page] : AllPages(win)) {
    if (!page || !page->options().visible) continue;
    if (GtkWidget* view = ViewOf(*page)) RaiseOverlayChild(view);
  }
}

void InstallPageOperations() {
  InstallPageMessageExecutor();
  SetBrowserEventTarget(kBrowserTypePage,
                        std::make_shared<OwnerEventTarget>(PageOwnerOf, kPageEvents));
  // A page's close request (its document's window.close()) is the page's closing: a listener
  // keeps the page, else it is destroyed here.
  BrowserClient::SetCloseHandler(kBrowserTypePage,
                                 [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                   std::shared_ptr<BrowserPageHost> page = PageOfBrowser(entry);
                                   return page && SendPageWindowClosing(*page);
                                 });
  // Whatever ended the browser, its listeners hear of it and the page goes with it.
  BrowserClient::SetBeforeCloseHandler(
      kBrowserTypePage, [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
        std::shared_ptr<BrowserPageHost> page = PageOfBrowser(entry);
        if (!page) return;
        SendPageBeforeClose(*page);
        if (std::shared_ptr<BrowserWinHost> win = FindWin(entry.pname)) ForgetPage(*win, entry.name);
      });
  // Alt+F4 in a page asks the page's window to close, as it does in the window's own view.
  BrowserClient::SetAltF4Handler(kBrowserTypePage,
                                 [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                   if (!PageOfBrowser(entry)) return;
                                   if (std::shared_ptr<BrowserWinHost> win = FindWin(entry.pname)) {
                                     OnCloseQuery(*win);
                                   }
                                 });
}

}  // namespace duvo3
