// The window's and the page's events in a web process. "Callback_" + event calls the function
// that a document of this process registered with dwin.addListener or dpage.addListener, with
// the window's dwin or the page's dpage and the event's values; for the actions the host holds
// (a close, a popup, a link's navigation, a certificate error) the listener's decision goes
// back as "Continue_" + event, addressed as the event was. "CopyListener" gives a new tab
// window the listener of the window it came from.
//
// Runs on the web process's main thread.
#pragma once

#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// How the window's events reach their listeners: WinEventSchemas, the certificate object of
// "OnCertificateError", and the answers to the held actions.
const EventKindRules& WinEventRules();

// The process's environment for window events: the application's, with the window's dwin as
// the listener's first argument.
EventEnvironment WinEventEnvironment();

// Delivers one "Callback_" message of a window; true when a listener ran.
bool DispatchWinCallback(int browserId, const ObjectMessage& message,
                         const EventEnvironment& environment);

// The page's events: PageEventSchemas, the same certificate object and answers as the
// window's; the listener's first argument is the page's dpage (a page this process holds).
const EventKindRules& PageEventRules();
EventEnvironment PageEventEnvironment();
bool DispatchPageCallback(int browserId, const ObjectMessage& message,
                          const EventEnvironment& environment);

// "CopyListener" ([2] source window, [3] new window, [4] event) through `browserId`: the new
// window gets the source's function for the event unless it has one of its own; a tab window
// the registry knows and this process does not hold gets its object here.
void CopyWinListener(int browserId, const ObjectMessage& message);

}  // namespace duvo3
