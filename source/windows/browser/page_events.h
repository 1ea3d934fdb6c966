// A page's own events, beside the ones it shares with windows (browser_events.h): the close
// protocol, the popup that may become a page of the window, and the page's answers. A sender
// posts "Callback_" + event to the frame that listens for it on the page, or takes the
// event's default when nobody listens.
//
// Used on the main thread only.
#pragma once

#include <string>

#include "engine/browser.h"
#include "lib/messaging/object_message.h"
#include "windows/browser/browser_events.h"

namespace duvo3 {

class BrowserPageHost;

// What the shared senders read of the page: its address, its held certificate decisions and
// its download options.
EventOwner PageEventOwner(BrowserPageHost& page);

// The page's close request (its document's window.close()): a listener keeps the page open;
// without one the page is destroyed (its view, its place in its window, its record and its
// listeners). Always true: the close is the page's business.
bool SendPageWindowClosing(BrowserPageHost& page);
// The page's browser has gone: "OnBeforeClose" to its listener.
void SendPageBeforeClose(BrowserPageHost& page);
// True when the popup is cancelled (an "OnBeforePopup" listener gets it, stashed). Without
// that listener, an "OnAfterPopup" listener makes the popup a page of the window over this
// page's area (recorded for the popup browser the engine makes next); false either way.
bool SendPageBeforePopup(BrowserPageHost& page, const PopupRequest& request);
// The page's popup became the page `newPageName` of the same window.
void SendPageAfterPopup(BrowserPageHost& page, const std::string& url, const std::string& newPageName);

// A listener's answer "Continue_" + `event` (its listener still exists): completes the held
// navigation, popup or certificate decision; any other event does nothing.
void ContinueHostEvent(BrowserPageHost& page, const std::string& event, const ObjectMessage& message);

}  // namespace duvo3
