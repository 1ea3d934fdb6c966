// The render process's side of the application events: a "Callback_" message from the host
// calls the script function that addListener registered for the event with the event's values.
//
// Runs on the render process's main thread, between script tasks.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/messaging/object_message.h"
#include "host/renderer/api/listener_map.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

inline constexpr const char* kGetIEDownloadEvent = "OnGetIEDownload";
inline constexpr const char* kCallbackErrorPrefix = "[Callback Error]:";

// What delivering an event needs of its process.
struct AppEventEnvironment {
  const ListenerMap* listeners = nullptr;
  // The object name the application's listeners are kept under.
  std::string appName;
  // The application's script object in a context (null when there is none).
  std::function<GRef<JSCValue>(JSCContext*)> makeAppObject;
  // Sends a decision back to the host through the browser the event came through.
  std::function<void(int browserId, const ObjectMessage&)> sendToHost;
  // Where a failing listener is reported.
  std::function<void(const std::string&)> logError;
};

// The listener's arguments after the application object, as the event's table gives them;
// nullopt for an event the table does not know.
std::optional<std::vector<GRef<JSCValue>>> AppEventArguments(JSCContext* context,
                                                             const std::string& eventName,
                                                             const ObjectMessage& message,
                                                             int browserId);

// Delivers one "Callback_" message that came through `browserId`. True when a listener ran
// (whether or not it threw). The listener runs in its own context, the one whose script
// registered it. Never throws.
bool DispatchAppCallback(int browserId, const ObjectMessage& message,
                         const AppEventEnvironment& environment);

// The process's environment: its listener map, AppName, dapp of its application object,
// messages to the host and the host log.
AppEventEnvironment ProcessAppEventEnvironment();

}  // namespace duvo3
