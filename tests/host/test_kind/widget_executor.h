// The widget in the browser process: the registration that binds its executor to the router
// and gives the event sender its schemas. Nothing here is known to the host. (The executor's
// table is in widget_messages.h, which brings the engine's headers with it.)
#pragma once

#include "lib/messaging/object_message.h"

namespace duvo3::testing {

// Binds the widget's executor (over the listener table of the browser process's context) to
// the browser client and registers its event schemas.
void RegisterWidgetExecutor();

// Hands the message to the browser client's router as a message of the browser's web process
// arrives there (one client, made at the first call).
void RouteToBrowserClient(int browserId, const ObjectMessage& message);

}  // namespace duvo3::testing
