#include "windows/browser/win_core.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/browser.h"
#include "engine/tab_window.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_routing.h"
#include "host/browser/object_operations.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/shared_state.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/content_types.h"
#include "lib/base/json_members.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/popups.h"
#include "windows/browser/tab_windows.h"
#include "windows/browser/win_dialogs.h"
#include "windows/browser/win_events.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"
#include "windows/common/window_options.h"

namespace duvo3 {

namespace {

inline constexpr const char* kCreateWinFailedRecord = "[CreateWin Error]:the window was not made: ";

// Drops the window's object, record and listeners; the native window goes with the object,
// and a dialog still open over it answers its caller first. The listeners hear of the
// browser's end first unless the browser had already gone (its before-close told them).
// Held decisions are dropped unanswered.
void ForgetWin(const std::string& name, OwnRecord record = OwnRecord::kGoes) {
  CancelWinDialogs(name);
  std::shared_ptr<BrowserWinHost> win = FindWin(name);
  if (win && win->browser() && !win->browser()->closed()) SendWinBeforeClose(*win);
  Listeners().RemoveObject(WinObjectAddress(name));
  BrowserWinObjects().erase(name);
  if (!win) return;
  // A tab made by the engine names its browser in its options before the host holds it.
  if (record == OwnRecord::kGoes) {
    RemoveOwnRecord(kRegistryKindWin, name, "",
                    win->browser() ? win->browser()->id() : win->options().browserId);
  }
  RemoveAllPages(*win);
  if (WinIePageOperations().remove) {
    std::vector<std::string> iePages;
    for (const auto& [ieName, page] : win->iePages()) iePages.push_back(ieName);
    for (const std::string& ieName : iePages) WinIePageOperations().remove(*win, ieName);
  }
  win->DropHeldDecisions();
  win->DestroyNativeWindow();
  // A tab goes alone: the tab window stays with its other tabs, which are other windows.
  if (win->isTab() && win->browser()) win->browser()->Destroy();
}

WorkArea UsableArea() {
  WorkArea area = CurrentWorkArea();
  if (area.width <= 0 || area.height <= 0) {
    const ScreenExtent screen = CurrentScreen();
    area = WorkArea{screen.width, screen.height};
  }
  return area;
}

class NativeWindowOperations : public WindowOperations {
 public:
  void CreateWin(const std::string& name, const std::string& optionsText,
                 int makerBrowserId) override {
    CreateWinForPage(name, optionsText, makerBrowserId);
  }
  void CreateChromeWin(const std::string& url) override { CreateChromeWindow(url); }
  void CloneWinForTab(const MessageSource& source, const std::string& newName,
                      const std::string& sourceName) override {
    ::duvo3::CloneWinForTab(source, newName, sourceName);
  }
  void RemoveWin(const std::string& name) override { RemoveWinForPage(name); }
  void RemoveWinsMadeBy(int browserId) override { ::duvo3::RemoveWinsMadeBy(browserId); }
};

// The window whose own browser this is, or null.
std::shared_ptr<BrowserWinHost> WinOfBrowser(const BrowserEntry& entry) {
  std::shared_ptr<BrowserWinHost> win = FindWin(entry.name);
  if (!win || !win->browser() || win->browser()->id() != entry.browserId) return nullptr;
  return win;
}

std::optional<EventOwner> WinOwnerOf(const BrowserEntry& entry) {
  if (std::shared_ptr<BrowserWinHost> win = WinOfBrowser(entry)) return WinEventOwner(*win);
  return std::nullopt;
}

// The window's `url` option follows its browser's address; the url a script wrote is
// recorded once the browser went there.
void SetWinUrlOption(const BrowserEntry& entry, const std::string& url) {
  std::shared_ptr<BrowserWinHost> win = FindWin(entry.name);
  if (!win) return;
  win->options().url = url;
  std::string written;
  written.swap(win->writtenUrl());
  if (written.empty()) return;
  GCharPtr resolved(
      g_uri_resolve_relative(url.c_str(), written.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!resolved || url != resolved.get()) return;
  // Only the member: what another process filed in the record meanwhile stays.
  Json::Value members(Json::objectValue);
  members["name"] = win->name();
  members["url"] = written;
  RegistryMerge(kRegistryKindWin, members, "", MergeInto::kExistingRecord);
}

// What a window does itself with the engine's events of its browser, in place of the shared
// senders' rows: its options follow the browser, its popups go by the window's rules.
constexpr EventRow<const RoutedBrowser> kWinEvents[] = {
    {BrowserEventKind::kAddressChange,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       SetWinUrlOption(at.entry, event.Text());
       if (auto owner = WinOwnerOf(at.entry)) TakeOwnerEvent(*owner, at.entry.browserId, event);
     }},
    {BrowserEventKind::kLoadStart,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       if (std::shared_ptr<BrowserWinHost> win = FindWin(at.entry.name)) {
         ApplyOwnerZoom(at.browser, event.Text(), win->options().zoomLevel);
       }
     }},
    {BrowserEventKind::kBeforePopup,
     [](const RoutedBrowser& at, BrowserEvent& event) {
       std::shared_ptr<BrowserWinHost> win = WinOfBrowser(at.entry);
       event.taken = win && SendWinBeforePopup(*win, event.Get<PopupRequest>());
     }},
};

// The window property operations: each applies the object's member of its name and says
// whether the member is then recorded (Recorded, as the pages' operations say it).
using PropertyBody = Recorded (*)(BrowserWinHost& win, Json::Value& object, const char* name);
struct PropertyRow {
  const char* name;
  PropertyBody body;
};

// How long a window may take to show a place asked of it; an event after that shows where the
// window manager (or the user) put it instead.
constexpr std::int64_t kPlacingWaitMicroseconds = 2 * G_USEC_PER_SEC;

// Places the native window where the options say. In the normal state that is also the
// geometry the window returns to from the maximised state, as asked, whatever configure events
// of its earlier places still come.
void MoveToOptions(BrowserWinHost& win) {
  const WindowOptions& options = win.options();
  const Band asked = GeometryOf(options);
  if (options.windowState == 0) SetGeometry(win.normalOptions(), asked);
  if (win.window() == nullptr) return;
  win.placing() = BrowserWinHost::Placing{asked, g_get_monotonic_time() + kPlacingWaitMicroseconds};
  PlaceNativeWindow(win.window(), asked);
}

// Whether the native window's `geometry` is its place now, not one it had before it got to the
// place last asked of it; the wait ends when it is seen there.
bool IsCurrentPlace(BrowserWinHost& win, const Band& geometry) {
  std::optional<BrowserWinHost::Placing>& placing = win.placing();
  if (!placing) return true;
  const Band& asked = placing->band;
  const Size size{asked.width, asked.height};
  const Size limited = ClampToLimits(size, win.options(), std::nullopt).value_or(size);
  const bool there = geometry.x == asked.x && geometry.y == asked.y &&
                     geometry.width == NativeExtent(limited.width) &&
                     geometry.height == NativeExtent(limited.height);
  if (!there) {
    // A window not yet shown is on its way whatever the clock says (a busy machine shows it
    // late): the window manager's frame may stand anywhere until it has placed the window.
    GdkWindow* surface = gtk_widget_get_window(win.window());
    if (surface == nullptr || !gdk_window_is_viewable(surface)) {
      placing->until = std::max(placing->until, g_get_monotonic_time() + kPlacingWaitMicroseconds);
      return false;
    }
    if (g_get_monotonic_time() < placing->until) return false;
  }
  placing.reset();
  return true;
}

void ShowNormal(BrowserWinHost& win) {
  if (win.window() == nullptr) return;
  gtk_window_deiconify(GTK_WINDOW(win.window()));
  gtk_widget_show(win.window());
}

Recorded SetCorner(BrowserWinHost& win, Json::Value& object, const char* name) {
  const int value = JsonGetInt(object, name, 0);
  int& option = std::string_view(name) == "left" ? win.options().left : win.options().top;
  if (value == option) return Recorded::kNo;
  option = value;
  MoveToOptions(win);
  return Recorded::kYes;
}

Recorded SetExtent(BrowserWinHost& win, Json::Value& object, const char* name) {
  const bool width = std::string_view(name) == "width";
  WindowOptions& options = win.options();
  const int value = JsonGetInt(object, name, 0);
  int& option = width ? options.width : options.height;
  if (value == option) return Recorded::kNo;
  option = std::min(value, width ? options.maxWidth : options.maxHeight);
  object[name] = option;
  MoveToOptions(win);
  return Recorded::kYes;
}

Recorded SetUrl(BrowserWinHost& win, Json::Value& object, const char* name) {
  std::string url = JsonGetString(object, name, "");
  win.writtenUrl() = url;
  NormalizePageUrl(url, ProcessSettings().app_id);
  win.options().url = url;
  if (win.browser()) win.browser()->LoadUrl(url);
  return Recorded::kYes;
}

Recorded SetEnabled(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().enabled = JsonGetBool(object, name, false);
  if (win.window() != nullptr) gtk_widget_set_sensitive(win.window(), win.options().enabled);
  return Recorded::kYes;
}

Recorded SetZoomLevel(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().zoomLevel = JsonGetDouble(object, name, 0);
  if (win.browser()) win.browser()->SetZoomLevel(win.options().zoomLevel);
  return Recorded::kYes;
}

Recorded SetStayOnTop(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().stayOnTop = JsonGetBool(object, name, false);
  if (win.window() != nullptr) {
    gtk_window_set_keep_above(GTK_WINDOW(win.window()), win.options().stayOnTop);
  }
  return Recorded::kYes;
}

Recorded SetTitle(BrowserWinHost& win, Json::Value& object, const char* name) {
  const std::string title = JsonGetString(object, name, "");
  win.options().title = AnsiToWide(NormalizeUtf8(title));
  if (win.window() != nullptr) {
    gtk_window_set_title(GTK_WINDOW(win.window()), ShownText(title, kShownTitleBytes).c_str());
  }
  return Recorded::kYes;
}

Recorded SetVisible(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().visible = JsonGetBool(object, name, false);
  if (win.window() == nullptr) return Recorded::kYes;
  if (win.options().visible) {
    ShowNormal(win);
  } else {
    gtk_widget_hide(win.window());
  }
  return Recorded::kYes;
}

// Gives the window this geometry (options and object), visible, and shows it there. A window
// already there is only shown unless `always` places it again.
void PlaceAndShow(BrowserWinHost& win, Json::Value& object, const Band& geometry, bool always) {
  WindowOptions& options = win.options();
  options.visible = true;
  object["visible"] = true;
  if (always || GeometryOf(options) != geometry) {
    SetGeometry(options, geometry);
    PutGeometry(object, geometry);
    MoveToOptions(win);
  }
  ShowNormal(win);
}

Recorded SetWindowState(BrowserWinHost& win, Json::Value& object, const char* name) {
  WindowOptions& options = win.options();
  options.windowState = JsonGetInt(object, name, 0);
  switch (options.windowState) {
    case 2: {
      const WorkArea area = UsableArea();
      PlaceAndShow(win, object,
                   Band{0, 0, std::min(area.width, options.maxWidth),
                        std::min(area.height, options.maxHeight)},
                   false);
      break;
    }
    case 1:
      if (options.minimizeToTray && options.onTaskbar) {
        options.visible = false;
        object["visible"] = false;
        if (win.window() != nullptr) gtk_widget_hide(win.window());
      } else if (win.window() != nullptr) {
        gtk_window_iconify(GTK_WINDOW(win.window()));
      }
      break;
    case 0: {
      const WindowOptions& normal = win.normalOptions();
      PlaceAndShow(win, object, GeometryOf(normal),
                   true);
      break;
    }
    default:
      break;
  }
  return Recorded::kYes;
}

Recorded SetMinimizeToTray(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().minimizeToTray = JsonGetBool(object, name, false);
  return Recorded::kYes;
}

Recorded SetOpacity(BrowserWinHost& win, Json::Value& object, const char* name) {
  if (!DrawsOwnBorder(win.options())) return Recorded::kYes;
  const int opacity = std::clamp(JsonGetInt(object, name, 0), 0, 100);
  win.options().opacity = opacity;
  object[name] = opacity;
  if (win.window() != nullptr) gtk_widget_set_opacity(win.window(), opacity * 255 / 100 / 255.0);
  return Recorded::kYes;
}

Recorded SetDefaultDownloadPath(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().defaultDownloadPath = JsonGetString(object, name, "");
  return Recorded::kYes;
}

Recorded SetShowDownloadDlg(BrowserWinHost& win, Json::Value& object, const char* name) {
  win.options().showDownloadDlg = JsonGetBool(object, name, false);
  return Recorded::kYes;
}

constexpr PropertyRow kWinProperties[] = {
    {"top", SetCorner},
    {"left", SetCorner},
    {"width", SetExtent},
    {"height", SetExtent},
    {"url", SetUrl},
    {"enabled", SetEnabled},
    {"zoomLevel", SetZoomLevel},
    {"stayOnTop", SetStayOnTop},
    {"title", SetTitle},
    {"visible", SetVisible},
    {"windowState", SetWindowState},
    {"minimizeToTray", SetMinimizeToTray},
    {"opacity", SetOpacity},
    {"defaultDownloadPath", SetDefaultDownloadPath},
    {"showDownloadDlg", SetShowDownloadDlg},
};

}  // namespace

void ModifyWinProperty(BrowserWinHost& win, const std::string& property, Json::Value& object) {
  for (const PropertyRow& row : kWinProperties) {
    if (property != row.name) continue;
    if (row.body(win, object, row.name) == Recorded::kNo) return;
    break;
  }
  Json::Value members(Json::objectValue);
  members["name"] = win.name();
  members[property] = object.isObject() ? object[property] : Json::Value();
  // The geometry is the one asked for (a state's, the setters'), read back before the window
  // is seen there: configure events of its earlier places never record theirs meanwhile.
  PutGeometry(members, GeometryOf(win.options()));
  RegistryMergeSoon(kRegistryKindWin, members, "");
}

void AddWinListener(const BrowserWinHost& win, const std::string& event, int browserId,
                    std::uint64_t frameId) {
  Listeners().Set(WinObjectAddress(win.name()), event, browserId, frameId);
}

void RemoveWinListener(const BrowserWinHost& win, const std::string& event) {
  Listeners().Remove(WinObjectAddress(win.name()), event);
}

Listener FindWinListener(const BrowserWinHost& win, const std::string& event) {
  return Listeners().Find(WinObjectAddress(win.name()), event);
}

bool CreateWinObject(const std::string& name, const std::string& optionsText,
                     int makerBrowserId, MergeInto recordInto) {
  if (name.empty() || optionsText.empty() || FindWin(name)) return false;
  Json::Value object = ParseJsonText(optionsText);
  WindowOptions options = ParseWindowOptions(object, CurrentScreen());
  const WindowOptions normal = PlaceNewWindow(options, object, UsableArea());
  std::string url = options.url;
  // A window made with an empty url takes over the popup kept for a later window or page.
  const LoadStarter starter = AdoptStashedPopup(url);
  NormalizePageUrl(url, ProcessSettings().app_id);

  BrowserOptions browserOptions;
  browserOptions.runHidden = !options.visible;
  browserOptions.developerExtras = ProcessSettings().dev_mode;
  const bool tab = options.runtimeStyle == kTabWindowStyle;
  std::shared_ptr<Browser> browser;
  GtkWidget* window = nullptr;
  if (tab) {
    // The tab window is the window's native window, titled with the window's name; its
    // first tab is the window's browser.
    browser = OpenTabWindow(browserOptions, BrowserProcess().client, name,
                            TabWindowPlacement{options.left, options.top, options.width,
                                               options.height, options.stayOnTop});
    if (!browser) return false;
    if (GtkWindow* tabWindow = browser->tabWindow()) window = GTK_WIDGET(tabWindow);
    if (options.pin) RunTabCommand(browser, BrowserCommand::kPin);
  } else {
    browser = Browser::Create(browserOptions, BrowserProcess().client);
    if (!browser) return false;
    window = MakeNativeWindow(options, JsonGetString(object, "title", "", OnRejected::kFallback),
                              browser->widget());
  }

  auto win = std::make_shared<BrowserWinHost>(name, options, browser, window);
  win->setMakerBrowserId(makerBrowserId);
  BrowserWinObjects()[name] = win;
  AddBrowserEntry(browser->id(), kBrowserTypeWin, name, "");
  // The web process learns who this browser is from the record before the page loads.
  RecordBrowserIdentity(BrowserIdentity{browser->id(), kBrowserTypeWin, name, ""});
  object["name"] = name;
  object["browserId"] = browser->id();
  // The page that made the window may have given it pages already, in the same script turn:
  // its record, with their maps, is completed rather than replaced.
  RegistryMerge(kRegistryKindWin, object, "", recordInto);

  if (tab) {
    // The tab window frames its tabs itself: its geometry is the one asked for.
    win->clientRect() = Band{0, 0, options.width, options.height};
  } else {
    const Band asked = GeometryOf(options);
    PlaceWinBrowser(*win, asked);
    // What the window shows before the window manager has placed it is not where it stands.
    if (options.windowState == 0) {
      win->placing() =
          BrowserWinHost::Placing{asked, g_get_monotonic_time() + kPlacingWaitMicroseconds};
    }
  }
  win->normalOptions() = normal;
  // The view starts its load before its native window is realized and shown. A view already
  // shown when its web process has started is painted by waiting for that process's first
  // picture (up to half a second, on the main loop), while a starting web process waits for
  // this main loop to hand it its network connection: with many windows opened at once, each
  // such paint ran out its half second and the whole host stood still meanwhile.
  browser->LoadUrl(url, starter);
  if (!tab) ShowNativeWindow(window, win->options());
  return true;
}

bool CreateWinForPage(const std::string& name, const std::string& optionsText, int makerBrowserId) {
  // The page filed the record before it sent the message, and drops it again on removeWin
  // before it sends that: were the window to record itself anew, the pages would list a window
  // already removed until the removal came here.
  if (CreateWinObject(name, optionsText, makerBrowserId, MergeInto::kExistingRecord)) return true;
  WriteHostLog(std::string(kCreateWinFailedRecord) + name, true);
  if (!FindWin(name)) RemoveOwnRecord(kRegistryKindWin, name, "", makerBrowserId);
  return false;
}

bool RemoveWinObject(const std::string& name) {
  if (name.empty()) return false;
  ForgetWin(name);
  return true;
}

bool RemoveWinForPage(const std::string& name) {
  if (name.empty()) return false;
  ForgetWin(name, OwnRecord::kAlreadyDropped);
  return true;
}

void RemoveWinsMadeBy(int browserId) {
  // Names first: each removal changes the map.
  std::vector<std::string> names;
  for (const auto& [name, win] : BrowserWinObjects()) {
    if (win->makerBrowserId() == browserId) names.push_back(name);
  }
  for (const std::string& name : names) RemoveWinObject(name);
}

void OnCloseQuery(BrowserWinHost& win) {
  // A tab window raises no query: a close asked in a tab (a key in one of its pages) is the
  // whole window's, as its close button's.
  if (win.isTab() && win.browser() && RequestTabWindowClose(*win.browser())) return;
  SendWinCloseQuery(win);
}

bool CloseWin(BrowserWinHost& win) {
  const std::string name = win.name();
  std::shared_ptr<BrowserWinHost> front = FindWin(BrowserProcess().opener_win_name);
  if (!front && BrowserProcess().opener_win_name.empty() && !BrowserWinObjects().empty()) {
    front = BrowserWinObjects().begin()->second;
  }
  if (front && front->window() != nullptr) RaiseNativeWindow(front->window());
  const bool known = FindWin(name) != nullptr;
  ForgetWin(name);
  return known;
}

void ArrangeWinChildren(BrowserWinHost& win, const Band& geometry) {
  if (win.window() == nullptr) return;
  // Beyond a limit, or a maximised window beyond the work area, the window is brought back
  // within it where it stands; the next size change records the geometry.
  std::optional<WorkArea> maximisedIn;
  if (IsNativeWindowMaximised(win.window())) maximisedIn = UsableArea();
  if (std::optional<Size> clamped =
          ClampToLimits(Size{geometry.width, geometry.height}, win.options(), maximisedIn)) {
    ResizeNativeWindow(win.window(), *clamped);
    return;
  }
  const Band previous = win.clientRect();
  PlaceWinBrowser(win, geometry);
  LayoutAnchoredPages(win, previous);
}

void PlaceWinBrowser(BrowserWinHost& win, const Band& geometry) {
  WindowOptions& options = win.options();
  const int inset = ViewInset(options);
  // The view fills the window's own area, inside the window manager's frame.
  const Size client = win.window() != nullptr
                          ? NativeClientSize(win.window(), Size{geometry.width, geometry.height})
                          : Size{geometry.width, geometry.height};
  win.clientRect() = Band{inset, inset, client.width - 2 * inset, client.height - 2 * inset};
  if (!IsCurrentPlace(win, geometry)) return;

  const Band recorded{geometry.x, geometry.y, RecordedExtent(options.width, geometry.width),
                      RecordedExtent(options.height, geometry.height)};
  // Where the window really is in the normal state is where it returns to.
  if (options.windowState == 0) SetGeometry(win.normalOptions(), recorded);
  if (recorded == GeometryOf(options)) return;
  SetGeometry(options, recorded);
  Json::Value members(Json::objectValue);
  members["name"] = win.name();
  PutGeometry(members, recorded);
  RegistryMerge(kRegistryKindWin, members, "", MergeInto::kExistingRecord);
}

void InstallWindowOperations() {
  InstallWinMessageExecutor();
  InstallPageOperations();
  InstallPopupPages();
  RegisterWindowOperations(std::make_shared<NativeWindowOperations>());
  SetBrowserEventTarget(kBrowserTypeWin,
                        std::make_shared<OwnerEventTarget>(WinOwnerOf, kWinEvents));
  // A close request of a window's browser (its page's window.close()) is the window's
  // closing, without the query.
  BrowserClient::SetCloseHandler(kBrowserTypeWin,
                                 [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                   if (std::shared_ptr<BrowserWinHost> win = WinOfBrowser(entry)) {
                                     return SendWinWindowClosing(*win);
                                   }
                                   return true;
                                 });
  // Whatever ended the browser, its listeners hear of it and its window goes with it.
  BrowserClient::SetBeforeCloseHandler(
      kBrowserTypeWin, [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
        if (std::shared_ptr<BrowserWinHost> win = WinOfBrowser(entry)) {
          SendWinBeforeClose(*win);
          ForgetWin(entry.name);
        }
      });
  // The window's own view taking the focus brings its visible pages to the top again.
  BrowserClient::SetStepHandler(BrowserStep::kGotFocus, kBrowserTypeWin,
                                [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                  if (std::shared_ptr<BrowserWinHost> win = WinOfBrowser(entry)) {
                                    RaiseVisiblePages(*win);
                                  }
                                });
  // Alt+F4 in a window's own browser asks the window to close, as its close button does.
  BrowserClient::SetAltF4Handler(kBrowserTypeWin,
                                 [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                   if (std::shared_ptr<BrowserWinHost> win = WinOfBrowser(entry)) {
                                     OnCloseQuery(*win);
                                   }
                                 });
}

}  // namespace duvo3
