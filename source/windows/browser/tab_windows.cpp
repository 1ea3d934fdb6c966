#include "windows/browser/tab_windows.h"

#include <optional>
#include <utility>

#include "engine/tab_window.h"
#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "host/common/browser_types.h"
#include "host/startup/browser_list.h"
#include "host/startup/copy_data.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/content_types.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

TabCommandRunner& Runner() {
  static TabCommandRunner runner;
  return runner;
}

}  // namespace

void SetTabCommandRunner(TabCommandRunner runner) { Runner() = std::move(runner); }

bool RunTabCommand(const std::shared_ptr<Browser>& browser, BrowserCommand command) {
  if (Runner()) return Runner()(browser, command);
  return browser && !browser->closed() && browser->RunCommand(command);
}

bool OpenTabForWin(BrowserWinHost& win, const std::string& url, const LoadStarter& starter) {
  if (win.options().runtimeStyle != kTabWindowStyle || url.empty()) return false;
  // A tab its page may not load is not made; the page's popup stays cancelled.
  if (!BrowserClient::MayLoadFor(url, starter)) return true;
  // The tab is made now; the url waits for it in PendingTabUrl (BrowserClient::OnNewTab).
  BrowserProcess().pending_tab_url = url;
  if (BrowserProcess().client) BrowserProcess().client->SetPendingTabStarter(starter);
  // Without a tab (the window's tab has gone) nobody takes the url: it must not wait for
  // whichever browser is made next.
  if (!RunTabCommand(win.browser(), BrowserCommand::kNewTab)) {
    BrowserProcess().pending_tab_url.clear();
    if (BrowserProcess().client) BrowserProcess().client->SetPendingTabStarter(LoadStarter());
  }
  return true;
}

bool PinWinTab(BrowserWinHost& win) {
  if (win.options().runtimeStyle != kTabWindowStyle) return false;
  RunTabCommand(win.browser(), BrowserCommand::kPin);
  return true;
}

bool CreateChromeWindow(const std::string& url) {
  if (url.empty()) return false;
  std::string normalized = url;
  NormalizePageUrl(normalized, ProcessSettings().app_id);
  BrowserOptions options;
  options.developerExtras = ProcessSettings().dev_mode;
  // Titled as the host's windows are named; where it stands is the window manager's choice.
  std::shared_ptr<Browser> browser =
      OpenTabWindow(options, BrowserProcess().client, kHostWindowClass, std::nullopt);
  if (!browser) return false;
  browser->LoadUrl(normalized);
  return true;
}

bool CloneWinForTab(const MessageSource& tab, const std::string& newName,
                    const std::string& sourceName) {
  if (newName.empty() || sourceName.empty() || FindWin(newName)) return false;
  std::shared_ptr<BrowserWinHost> source = FindWin(sourceName);
  // Only a tab shares its window: a window of the other style owns its native window alone.
  if (!source || !source->isTab()) return false;
  WindowOptions options = source->options();
  options.browserId = tab.browserId;
  options.name = newName;
  auto win = std::make_shared<BrowserWinHost>(newName, options, tab.browser, source->window());
  win->setMakerBrowserId(source->makerBrowserId());
  win->clientRect() = source->clientRect();
  win->normalOptions() = source->normalOptions();
  win->CopyListener(sourceName, Listeners().ObjectEntries(source->address()));
  BrowserWinObjects()[newName] = win;
  AddBrowserEntry(tab.browserId, kBrowserTypeWin, newName, "");
  return true;
}

}  // namespace duvo3
