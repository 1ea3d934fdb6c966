// Windows of the tab style (kTabWindowStyle): every tab of a tab window is a window of its
// own, sharing the tab window. A window opens a further tab (a script's addTab, a popup that
// nobody listens for) and pins its tab through the tab window's commands; the new tab becomes
// a window when its page asks (CloneWinForTab). A bare tab window (createChromeWin) has no
// window object at all.
//
// Used on the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/browser.h"
#include "host/browser/kind_executor.h"

namespace duvo3 {

class BrowserWinHost;

// How a command reaches the tab window of a browser: Browser::RunCommand unless replaced (a
// null runner restores it). True when the command did something.
using TabCommandRunner =
    std::function<bool(const std::shared_ptr<Browser>& browser, BrowserCommand command)>;
void SetTabCommandRunner(TabCommandRunner runner);
bool RunTabCommand(const std::shared_ptr<Browser>& browser, BrowserCommand command);

// A tab-style window asks its tab window for a new tab, which loads `url` (PendingTabUrl;
// emptied again when no tab was made) for `starter` (a popup's opener). False, with nothing
// done, for another style or an empty url; true with no tab made when `starter` may not load
// the url (BrowserClient::MayLoadFor).
bool OpenTabForWin(BrowserWinHost& win, const std::string& url,
                   const LoadStarter& starter = LoadStarter());
// A tab-style window's tab is pinned; false, with nothing done, for another style.
bool PinWinTab(BrowserWinHost& win);

// A tab window loading the normalised url, without a window object, record or browser entry:
// its pages get no host objects. False for an empty url.
bool CreateChromeWindow(const std::string& url);

// The new tab `tab` of the tab-style window `sourceName` becomes the window `newName`: a copy
// of the source's options, geometry and listeners on the tab's browser and the source's tab
// window, and a browser entry. False, with nothing done, for an empty name, a name already
// held, or a source that is not held or not of the tab style.
bool CloneWinForTab(const MessageSource& tab, const std::string& newName,
                    const std::string& sourceName);

}  // namespace duvo3
