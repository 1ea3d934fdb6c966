/*
 * Routes a tray's callback messages in this render process to the functions stored for that tray.
 * It uses the application's event environment, with the tray's own script object as the listener's
 * first argument.
 */
#include "services/renderer/tray_event_dispatcher.h"

#include <memory>

#include "services/renderer/tray_family.h"
#include "host/renderer/renderer_router.h"
#include "services/common/tray_protocol.h"
#include "services/renderer/tray_object.h"

namespace duvo3 {

EventEnvironment TrayEventEnvironment() {
  EventEnvironment environment = ProcessAppEventEnvironment();
  // The tray is looked up when the event is delivered, so a tray removed meanwhile gives a null
  // object.
  environment.makeObject = [](JSCContext* context, const ObjectAddress& address) {
    std::shared_ptr<TrayObject> tray = FindTray(address.name);
    return tray ? tray->MakeJsObject(context) : GRef<JSCValue>();
  };
  return environment;
}

bool DispatchTrayEvent(int browserId, const ObjectMessage& message, const EventEnvironment& environment) {
  return DispatchEventCallback(browserId, message, environment, {TrayEventSchemas()});
}

void RegisterTrayMessages() {
  SetRendererDispatcher(ObjectKind::kTray,
                        {
                            // Only trays this process holds get their events.
                            {kCallbackPrefix, true, ReplyRule::kNoReply, 0,
                             [](int browserId, WebKitWebPage*, const ObjectMessage& message) {
                               // A message for a tray this process does not hold is dropped, and
                               // nothing is answered because the row asks for no reply.
                               if (!FindTray(message.ObjectName())) return;
                               DispatchTrayEvent(browserId, message, TrayEventEnvironment());
                             }},
                        });
}

}  // namespace duvo3
