// What the browser process does with a window: make it (with its view, record and browser
// entry), remove it, close it, and lay it out after a size change.
//
// Used on the main thread only.
#pragma once

#include <string>

#include <json/json.h>

#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "windows/browser/window_layout.h"

namespace duvo3 {

class BrowserWinHost;

// Makes the native window and its own browser loading the options' url (an empty url takes the
// stashed popup's for its opener, AdoptStashedPopup, else about:blank), keeps the window in
// BrowserWinObjects and records it in the shared state. A window of the tab style is a tab
// window instead, placed as asked, kept above when it stays on top, its first tab pinned when
// `pin` says so. False for an empty name or option text, a name this process already holds or
// a browser that cannot be made. `makerBrowserId` is the browser whose page asked for it;
// `recordInto` says whether the window's record is made or only completed when there is one.
bool CreateWinObject(const std::string& name, const std::string& optionsText,
                     int makerBrowserId = -1, MergeInto recordInto = MergeInto::kAnyRecord);
// CreateWinObject for a page's createWin: it completes the record the calling page filed and
// makes none when a removeWin dropped it meanwhile. A window that cannot be made is written to
// the host log, and the record the calling page filed for it goes: the page's look-ups then
// find no window and the name can be tried again. (A live window of the name keeps its own
// record.)
bool CreateWinForPage(const std::string& name, const std::string& optionsText, int makerBrowserId);
// Destroys the window and drops its object and record, whatever its style (a tab: its
// browser, the tab window keeps its other tabs). True also for a window this process does not
// know; false only for an empty name.
bool RemoveWinObject(const std::string& name);
// RemoveWinObject for a page's removeWin, which dropped the record before it sent the message:
// the record of the name, if any, is then one that a later createWin filed, and it stays.
bool RemoveWinForPage(const std::string& name);
// Removes, as RemoveWinObject does, every window that the browser's pages made.
void RemoveWinsMadeBy(int browserId);

// A close request from the window system (the close button, the window manager's close) or
// the close key pressed in the window's own view or in one of its pages: "OnCloseQuery"
// decides, or without its listener the window's closing goes on. For a tab of a tab window
// it is the tab window's close: every tab is asked to close, and no query is raised.
void OnCloseQuery(BrowserWinHost& win);
// Brings the opener (or else the first window) to the front, destroys the window (a tab: its
// browser) and drops its object and record.
bool CloseWin(BrowserWinHost& win);

// Applies the window property `property` from `object`'s member of that name (the window's
// whole record with the written member) and then records that member, as it may have been
// rewritten, in the window's shared-state record:
// - "left", "top": equal to the current value, nothing at all (not even the record); else the
//   window moves.
// - "width", "height": equal, nothing at all; else the value within maxWidth/maxHeight (the
//   member rewritten) and the window sizes.
// - "url" (normalised, loaded), "enabled", "zoomLevel", "stayOnTop", "title", "visible",
//   "minimizeToTray", "defaultDownloadPath", "showDownloadDlg": become the option and apply.
// - "windowState": 2 fills the work area (within the maxima) at its corner and shows the
//   window; 1 hides it when it minimises to the tray and shows on the task bar, else iconifies
//   it; 0 restores the normal-state geometry and shows it; other values are only stored.
// - "opacity": only for frameless and painted-border windows, clamped to 0..100 (rewritten).
// - any other name: only recorded.
// A member of a kind the option's conversion rejects throws that conversion's error.
void ModifyWinProperty(BrowserWinHost& win, const std::string& property, Json::Value& object);

// The window's listeners, in the process's listener table.
void AddWinListener(const BrowserWinHost& win, const std::string& event, int browserId,
                    std::uint64_t frameId);
void RemoveWinListener(const BrowserWinHost& win, const std::string& event);
Listener FindWinListener(const BrowserWinHost& win, const std::string& event);

// After a size change: a size beyond the limits is brought back within them where the window
// stands; otherwise the new geometry is recorded and the anchored pages follow the view.
void ArrangeWinChildren(BrowserWinHost& win, const Band& geometry);
// Records the outer geometry in the options and the shared state; the normal-state geometry
// follows while the window is in its normal state.
void PlaceWinBrowser(BrowserWinHost& win, const Band& geometry);

// Registers the window operations of the application messages, the handlers of window
// browsers' close and events, and the pages' operations.
void InstallWindowOperations();

}  // namespace duvo3
