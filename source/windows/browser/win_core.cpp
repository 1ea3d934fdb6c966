#include "windows/browser/win_core.h"

#include <memory>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_routing.h"
#include "host/browser/object_operations.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/shared_state.h"
#include "host/startup/browser_list.h"
#include "lib/base/app_values.h"
#include "lib/base/content_types.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/win_host.h"
#include "windows/common/json_members.h"
#include "windows/common/window_options.h"

namespace duvo3 {

namespace {

inline constexpr int kTabWindowStyle = 1;

// Drops the window's object and record; the native window goes with the object.
void ForgetWin(const std::string& name) {
  std::shared_ptr<WinHost> win = FindWin(name);
  BrowserWinObjects().erase(name);
  RegistryRemove(kRegistryKindWin, name);
  if (win) win->DestroyNativeWindow();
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
  void CreateWin(const std::string& name, const std::string& optionsText) override {
    CreateWinObject(name, optionsText);
  }
  // Tab windows come with their own kind of window.
  void CreateChromeWin(const std::string&) override {}
  void CloneWinForTab(const MessageSource&, const std::string&, const std::string&) override {}
  void RemoveWin(const std::string& name) override { RemoveWinObject(name); }
};

// The engine's events of a window's own browser.
class WinBrowserEvents : public BrowserEventTarget {
 public:
  void SetUrlOption(const BrowserEntry& entry, const std::string& url) override {
    if (std::shared_ptr<WinHost> win = FindWin(entry.name)) win->options().url = url;
  }
  std::optional<double> ZoomLevelOption(const BrowserEntry& entry) override {
    if (std::shared_ptr<WinHost> win = FindWin(entry.name)) return win->options().zoomLevel;
    return std::nullopt;
  }
};

// The window whose own browser this is, or null.
std::shared_ptr<WinHost> WinOfBrowser(const BrowserEntry& entry) {
  std::shared_ptr<WinHost> win = FindWin(entry.name);
  if (!win || !win->browser() || win->browser()->id() != entry.browserId) return nullptr;
  return win;
}

}  // namespace

bool CreateWinObject(const std::string& name, const std::string& optionsText) {
  if (name.empty() || optionsText.empty() || FindWin(name)) return false;
  Json::Value object = ParseJsonText(optionsText);
  WindowOptions options = ParseWindowOptions(object, CurrentScreen());
  if (options.runtimeStyle == kTabWindowStyle) return false;
  const WindowOptions normal = PlaceNewWindow(options, object, UsableArea());
  std::string url = options.url;
  NormalizePageUrl(url);

  BrowserOptions browserOptions;
  browserOptions.runHidden = !options.visible;
  browserOptions.developerExtras = DevMode();
  std::shared_ptr<Browser> browser = Browser::Create(browserOptions, BrowserClientInstance());
  if (!browser) return false;
  GtkWidget* window =
      MakeNativeWindow(options, JsonGetString(object, "title", "", OnRejected::kFallback),
                       browser->widget());

  auto win = std::make_shared<WinHost>(name, options, browser, window);
  BrowserWinObjects()[name] = win;
  AddBrowserEntry(browser->id(), kBrowserTypeWin, name, "");
  // The web process learns who this browser is from the record before the page loads.
  RecordBrowserIdentity(BrowserIdentity{browser->id(), kBrowserTypeWin, name, ""});
  object["name"] = name;
  object["browserId"] = browser->id();
  RegistryPut(kRegistryKindWin, object);

  PlaceWinBrowser(*win, Band{options.left, options.top, options.width, options.height});
  win->normalOptions() = normal;
  ShowNativeWindow(window, win->options());
  browser->LoadUrl(url);
  return true;
}

bool RemoveWinObject(const std::string& name) {
  if (name.empty()) return false;
  ForgetWin(name);
  return true;
}

void OnCloseQuery(WinHost& win) { CloseWin(win); }

bool CloseWin(WinHost& win) {
  const std::string name = win.name();
  std::shared_ptr<WinHost> front = FindWin(OpenerWinName());
  if (!front && OpenerWinName().empty() && !BrowserWinObjects().empty()) {
    front = BrowserWinObjects().begin()->second;
  }
  if (front && front->window() != nullptr) RaiseNativeWindow(front->window());
  const bool known = FindWin(name) != nullptr;
  ForgetWin(name);
  return known;
}

void ArrangeWinChildren(WinHost& win, const Band& geometry) {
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
  PlaceWinBrowser(win, geometry);
}

void PlaceWinBrowser(WinHost& win, const Band& geometry) {
  WindowOptions& options = win.options();
  if (options.windowState == 0) {
    win.normalOptions().left = options.left;
    win.normalOptions().top = options.top;
    win.normalOptions().width = options.width;
    win.normalOptions().height = options.height;
  }
  const int inset = ViewInset(options);
  win.clientRect() = Band{inset, inset, geometry.width - 2 * inset, geometry.height - 2 * inset};

  const Band recorded{geometry.x, geometry.y, RecordedExtent(options.width, geometry.width),
                      RecordedExtent(options.height, geometry.height)};
  if (recorded == Band{options.left, options.top, options.width, options.height}) return;
  options.left = recorded.x;
  options.top = recorded.y;
  options.width = recorded.width;
  options.height = recorded.height;
  Json::Value record = RegistryGet(kRegistryKindWin, win.name());
  if (!record.isObject()) return;
  record["left"] = recorded.x;
  record["top"] = recorded.y;
  record["width"] = recorded.width;
  record["height"] = recorded.height;
  RegistryPut(kRegistryKindWin, record);
}

void InstallWindowOperations() {
  RegisterWindowOperations(std::make_shared<NativeWindowOperations>());
  SetBrowserEventTarget(kBrowserTypeWin, std::make_shared<WinBrowserEvents>());
  // A close request of a window's browser (its page's window.close()) closes the window.
  BrowserClient::SetCloseHandler(kBrowserTypeWin,
                                 [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
                                   if (std::shared_ptr<WinHost> win = WinOfBrowser(entry)) {
                                     CloseWin(*win);
                                   }
                                   return true;
                                 });
  // Whatever ended the browser, its window goes with it.
  BrowserClient::SetBeforeCloseHandler(
      kBrowserTypeWin, [](const BrowserEntry& entry, const std::shared_ptr<Browser>&) {
        if (WinOfBrowser(entry)) ForgetWin(entry.name);
      });
}

}  // namespace duvo3
