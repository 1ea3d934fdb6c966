// The render process's side of a tray's events: "Callback_" + event, decoded by the tray's
// event schemas (TrayEventSchemas). "OnDblClick" and "OnBalloonClick" call the event's
// listener with the tray's script object, "MenuCallBack" calls the chosen item's callback with
// the item's name. Both kinds of function are kept in the process's ListenerMap under
// (kTray, tray name, event or item).
//
// Runs on the render process's main thread, between script tasks.
#pragma once

#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// The process's environment for tray events: the application's, with the tray's object as the
// listener's first argument.
EventEnvironment TrayEventEnvironment();

// Delivers one "Callback_" message of a tray to the function its event names; true when a
// function ran (whether or not it threw). The functions' results are ignored; a function that
// throws is logged. The router's row serves only trays this process holds.
bool DispatchTrayEvent(int browserId, const ObjectMessage& message, const EventEnvironment& environment);

// The tray kind's rows of the render-side router.
void RegisterTrayMessages();

}  // namespace duvo3
