// An IE page's events in the web process of its listeners. "Callback_" + event calls the
// function that a script of this process registered with the IE page's addListener, with the
// IE page's object and the event's values; an event the IE page's own document raised through
// window.external by name calls the listener of "On" + name with the IE page's object and ten
// texts. Only IE pages this process has made (a getIEPage or createIEPage here) get their
// events; the others' are dropped.
//
// Runs on the web process's main thread.
#pragma once

#include <memory>
#include <string>

#include "host/renderer/events/app_event_dispatcher.h"
#include "iepage/renderer/ie_page_host.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// The IE page of the window in this process; null when the window or the IE page is not here.
std::shared_ptr<IePageHost> FindIePage(const std::string& pageName, const std::string& winName);

// The process's environment for IE page events: the application's, with the IE page's object
// as the listener's first argument.
EventEnvironment IePageEventEnvironment();

// Delivers one "Callback_" message of an IE page; true when a listener ran (the result of a
// raised event's listener is not used). The IE view holds
// a navigation, a navigation error, a download or a new window while the listener decides:
// a result of false lets the first three and the new window go on ("Continue_" + event with
// the event's items, sent at once through `browserId`), and for "OnNewWindow2" a non-empty
// text names the IE page that is to show the new window. Any other result, or a listener that
// throws, sends nothing; a refused "OnEvaluateNewWindow" drops the waiting page
// (DropRefusedNewWindowPage).
bool DispatchIePageCallback(int browserId, const ObjectMessage& message, const EventEnvironment& environment);

// The hidden IE page that waited for the "OnEvaluateNewWindow" decision in window `winName`
// (the one kIePageTempNameKey names) after its opener's listener refused it: dropped here (its
// script objects, its place in the window's map), its record removed, the browser process
// asked through `browserId` to destroy its view (the window message "RemoveIEPage", as dwin's
// removeIEPage sends it), which clears the name there, so no later navigation drops it again.
// Nothing when no page waits.
void DropRefusedNewWindowPage(const EventEnvironment& environment, int browserId, const std::string& winName);

// The IE page kind's rows of the render-side router.
void RegisterIePageMessages();

}  // namespace duvo3
