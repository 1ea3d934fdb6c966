#include "services/renderer/tray_event_dispatcher.h"

#include <memory>
#include <string>
#include <vector>

#include "services/renderer/tray_family.h"
#include "host/renderer/renderer_router.h"
#include "lib/script/script_value.h"
#include "services/common/tray_protocol.h"
#include "services/renderer/tray_object.h"

namespace duvo3 {

namespace {

// The item of a "MenuCallBack" message ("" when it is no text).
std::string ItemOf(const ObjectMessage& message) {
  const Json::Value& item = message.Argument(0);
  return item.isString() ? item.asString() : std::string();
}

// How one message finds its function and what the function gets.
struct TrayEventRow {
  const char* name;
  // The key of the function under the tray: the chosen item, or the event itself.
  std::string (*key)(const ObjectMessage& message);
  // The one argument, made in the function's context.
  GRef<JSCValue> (*argument)(JSCContext* context, TrayObject& tray, const ObjectMessage& message);
};

std::string EventKey(const ObjectMessage& message) { return message.name; }

GRef<JSCValue> TrayArgument(JSCContext* context, TrayObject& tray, const ObjectMessage&) {
  return tray.MakeJsObject(context);
}

GRef<JSCValue> ItemArgument(JSCContext* context, TrayObject&, const ObjectMessage& message) {
  return NewScriptString(context, ItemOf(message));
}

const TrayEventRow kTrayEventRows[] = {
    {kTrayMenuCallBackMessage, &ItemOf, &ItemArgument},
    {kTrayEventDblClick, &EventKey, &TrayArgument},
    {kTrayEventBalloonClick, &EventKey, &TrayArgument},
};

}  // namespace

bool DispatchTrayEvent(const ObjectMessage& message, const EventEnvironment& environment) {
  std::shared_ptr<TrayObject> tray = FindTray(message.ObjectName());
  if (!tray || environment.listeners == nullptr) return false;
  for (const TrayEventRow& row : kTrayEventRows) {
    if (message.name != row.name) continue;
    GRef<JSCValue> function = environment.listeners->Find({ObjectKind::kTray, tray->name(), row.key(message)});
    if (!function || !jsc_value_is_function(function.get())) return false;
    CallListener(
        function.get(),
        [&](JSCContext* context) {
          std::vector<GRef<JSCValue>> arguments;
          arguments.push_back(row.argument(context, *tray, message));
          return arguments;
        },
        environment, message.name);
    return true;
  }
  return false;
}

void RegisterTrayMessages() {
  RendererMessageTable rows;
  for (const TrayEventRow& row : kTrayEventRows) {
    rows.push_back({row.name, false, ReplyRule::kNoReply, 0, [](int, WebKitWebPage*, const ObjectMessage& message) {
                      DispatchTrayEvent(message, ProcessAppEventEnvironment());
                    }});
  }
  SetRendererDispatcher(ObjectKind::kTray, std::move(rows));
}

}  // namespace duvo3
