// What the browser process does with a window's pages: make one (its own view over the
// window's view, its record and browser entry), remove it, change its properties, and move
// the anchored pages when the window's size changes.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <span>
#include <string>

#include <json/json.h>

#include "engine/browser.h"
#include "host/common/app_registry.h"
#include "lib/messaging/object_kind.h"
#include "windows/browser/window_layout.h"
#include "windows/common/page_options.h"

namespace duvo3 {

class BrowserPageHost;
class BrowserWinHost;

// Shows the page's view by its options: over the window's view at its rectangle (relative to
// the window's view) and raised there, or - a view page of a window without a native window -
// in a window of its own (MakeViewWindow); hidden when not visible, insensitive when not
// enabled, at its zoom level.
void MountPageView(BrowserWinHost& win, BrowserPageHost& page);
// Makes `browser` the page (or, for kIePage, the IE page) `name` of the window: its BrowserPageHost in
// the window's pages (IE pages), a page's browser entry, its identity (before its page loads,
// so its web process knows whose page it is), `record` with "name", "winName" and "browserId"
// as its record of the kind, and its view mounted (MountPageView). Loading is the caller's.
// `recordInto` says whether the record is made or only completed when there is one.
std::shared_ptr<BrowserPageHost> EnterPage(BrowserWinHost& win, const std::string& name, Json::Value record,
                                    const PageOptions& options, std::shared_ptr<Browser> browser,
                                    ObjectKind kind = ObjectKind::kPage,
                                    MergeInto recordInto = MergeInto::kAnyRecord);
// Makes the page's own browser over the window's view at the options' rectangle (relative to
// the window's view), keeps it in the window's pages, records it ("page" record with "name",
// "winName" and "browserId") and its browser's identity, raises it, hides it when not
// visible, makes it insensitive when not enabled and loads the normalised url (an empty url
// takes the stashed popup's for its opener, AdoptStashedPopup). False for an
// empty name or option text, a name the window already holds, or a browser that cannot be
// made. `recordInto` as for EnterPage.
bool CreatePageObject(BrowserWinHost& win, const std::string& name, const std::string& optionsText,
                      MergeInto recordInto = MergeInto::kAnyRecord);
// CreatePageObject for a page's createPage: it completes the record the calling page filed and
// makes none when a removePage dropped it meanwhile.
bool CreatePageForPage(BrowserWinHost& win, const std::string& name, const std::string& optionsText);
// Destroys the page's view and drops the page, its record, its listeners (told OnBeforeClose
// first while its browser is open) and its held decisions; true also for a page the window
// does not have, false only for an empty name.
bool RemovePageObject(BrowserWinHost& win, const std::string& name);
// RemovePageObject for a page's removePage, which dropped the record before it sent the
// message: the record of the name, if any, is then one that a later createPage filed, and it
// stays.
bool RemovePageForPage(BrowserWinHost& win, const std::string& name);

// Whether forgetting a window or a page also drops its record.
enum class OwnRecord {
  kGoes,
  // A page's removal call dropped the record itself before the message came: a record of the
  // name now is the one a later creation filed, which must stay.
  kAlreadyDropped,
};

// Removes the record of a window or a page that goes, unless the record names another
// browser than the object's own (`browserId`): a page that removed the object and made a new
// one of the same name in one script turn has filed the new object's record, naming the
// page's browser, before the old one goes here, and that record, with its pages, stays.
void RemoveOwnRecord(const char* kind, const std::string& name, const std::string& winName,
                     int browserId);
// The window's end: every page goes with it.
void RemoveAllPages(BrowserWinHost& win);

// A page property operation: applies the object's member of its name and says whether the
// member is then recorded.
enum class Recorded { kYes, kNo };
struct PagePropertyRow {
  const char* name;
  Recorded (*body)(BrowserPageHost& page, const Json::Value& object, const char* name);
};

// Applies the page property `property` from `object`'s member of that name and then records
// the member in the record of the page's kind; a row of `ownRows` (a kind's own rules) goes
// before the shared row of its name:
// - "left", "top", "width", "height", "visible", "akLeft", "akTop", "akRight", "akBottom":
//   equal to the current value, nothing at all (not even the record); else stored, and the
//   geometry moves the view, visibility shows or hides it (anchors only are stored).
// - "url" (normalised, loaded even when unchanged), "enabled", "zoomLevel",
//   "defaultDownloadPath", "showDownloadDlg": stored and applied.
// - any other name: only recorded.
void ModifyPageProperty(BrowserPageHost& page, const std::string& property, const Json::Value& object,
                        std::span<const PagePropertyRow> ownRows = {});

// The page's rectangle after its window's view went from `previous` to `current`: anchored
// right only, it moves with the right edge; left and right, it grows; the same downwards.
// Both rectangles are of the window's view, so nothing drifts whatever the window's frame.
Band AnchoredPageBand(const PageOptions& options, const Band& previous, const Band& current);
// Moves the window's anchored pages and IE pages for its view's change from `previous`
// (nothing when `previous` is all zero) to its current client rectangle, and records their
// geometry.
void LayoutAnchoredPages(BrowserWinHost& win, const Band& previous);

// The window's own view took the focus: its visible pages come to the top in name order, then
// its visible IE pages in name order.
void RaiseVisiblePages(BrowserWinHost& win);

// Registers the "page" executor, the page event senders of page browsers and the handlers of
// their close: a close request is the page's OnWindowClosing, the browser's end raises
// OnBeforeClose and forgets the page.
void InstallPageOperations();

}  // namespace duvo3
