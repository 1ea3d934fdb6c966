// An IE page's events in the web process of its listeners. "Callback_" + event calls the
// function that a script of this process registered with the IE page's addListener, with the
// IE page's object and the event's values; "RaiseEvent_" + name, which the IE page's own
// document raised through window.external, calls the listener of "On" + name with the IE
// page's object and ten texts. Only IE pages this process has made (a getIEPage or
// createIEPage here) get their events; the others' are dropped.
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

// Delivers one "Callback_" message of an IE page; true when a listener ran.
bool DispatchIePageCallback(int browserId, const ObjectMessage& message, const EventEnvironment& environment);

// Delivers one "RaiseEvent_" message of an IE page; true when a listener ran. Its result is
// not used.
bool DispatchIePageRaisedEvent(const ObjectMessage& message, const EventEnvironment& environment);

// The IE page kind's rows of the render-side router.
void RegisterIePageMessages();

}  // namespace duvo3
