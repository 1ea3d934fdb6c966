// The window's own events, beside the ones it shares with pages (browser_events.h): the close
// protocol and the window's answers. A sender posts "Callback_" + event to the page that
// listens for it on the window, or takes the event's default when nobody listens.
//
// Used on the main thread only.
#pragma once

#include <string>

#include "lib/messaging/object_message.h"
#include "windows/browser/browser_events.h"

namespace duvo3 {

class BrowserWinHost;

ObjectAddress WinObjectAddress(const std::string& name);

// What the shared senders read of the window: its address, its held certificate decisions
// and its download options.
EventOwner WinEventOwner(BrowserWinHost& win);

// The window system asks to close the window: the listener decides, or, without one, the
// closing goes on as OnWindowClosing.
void SendWinCloseQuery(BrowserWinHost& win);
// The closing itself: a listener holds it (its script closes the window when it wants);
// without one the window closes now. Always true: the close is the window's business.
bool SendWinWindowClosing(BrowserWinHost& win);
// The window's browser has gone: "OnBeforeClose", then "OnClose", each to its listener.
void SendWinBeforeClose(BrowserWinHost& win);

// A popup of the window's browser: with a listener the shared sender holds it for the answer;
// without one a window of the tab style opens the popup's URL as a new tab instead (not for an
// empty URL). True when the popup is cancelled; false lets the engine make it.
bool SendWinBeforePopup(BrowserWinHost& win, const PopupRequest& request);

// A listener's answer "Continue_" + `event` (its listener still exists): completes the held
// decision. An event that holds nothing does nothing.
void ContinueHostEvent(BrowserWinHost& win, const std::string& event, const ObjectMessage& message);

}  // namespace duvo3
