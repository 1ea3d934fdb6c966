// The render process's side of a tray's events. The browser process sends them under their
// own names, not as "Callback_" messages: "OnDblClick" and "OnBalloonClick" call the event's
// listener with the tray's script object, "MenuCallBack" calls the chosen item's callback with
// the item's name. Both kinds of function are kept in the process's ListenerMap under
// (kTray, tray name, event or item).
//
// Runs on the render process's main thread, between script tasks.
#pragma once

#include "host/renderer/events/app_event_dispatcher.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// Delivers one tray message to the function it names, for a tray this process holds; true
// when a function ran (whether or not it threw). Other names and unknown trays are ignored,
// as are the functions' results; a function that throws is logged. What else fails on the
// way passes on to the router, which logs it.
bool DispatchTrayEvent(const ObjectMessage& message, const EventEnvironment& environment);

// The tray kind's rows of the render-side router.
void RegisterTrayMessages();

}  // namespace duvo3
