// The render process's side of the objects' events: a "Callback_" message from the host calls
// the script function that addListener registered for (object kind, object name, event) with
// the event's values, decoded from the message by the event's schema.
//
// Runs on the render process's main thread, between script tasks.
#pragma once

#include <jsc/jsc.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/renderer/api/listener_calls.h"
#include "host/renderer/api/listener_map.h"
#include "lib/messaging/event_schema.h"
#include "lib/messaging/object_message.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// How a listener's decision goes to the host: posted through the frame of the browser the
// event came through, or sent through its main frame at once (nobody waits either way).
enum class HostAnswerRoute { kPost, kSend };

// What delivering an event needs of its process.
struct EventEnvironment {
  const ListenerMap* listeners = nullptr;
  // The object name the application's listeners are kept under.
  std::string appName;
  // The script object of the event's object in a context (null when there is none): the
  // listener's first argument.
  std::function<GRef<JSCValue>(JSCContext*, const ObjectAddress&)> makeObject;
  // Sends a decision back to the host through the browser the event came through.
  std::function<void(int browserId, const ObjectMessage&, HostAnswerRoute)> sendToHost;
  // Where a failing listener is reported.
  std::function<void(const std::string&)> logError;
};
using AppEventEnvironment = EventEnvironment;

// What lets an action the host holds for a listener go on, read from the listener's result
// (null when it threw).
enum class GoesOnWhen {
  kFalse,         // the boolean false; anything else refuses, and nothing is answered
  kNonEmptyText,  // a text that is not empty, which the answer carries last
  kAlways,        // every result is answered; the answer ends with whether it allows (the
                  // boolean true or the text "true")
};

// An action the host holds until the listener's result: the answer "Continue_" + event goes,
// when the result lets it, to the event's object (or the one `answerTo` reads from the items),
// carrying the event's items `echoedItems` unchanged, by `route`. A refusal also runs
// `onRefusal` when there is one.
struct HeldDecisionRow {
  const char* event;
  GoesOnWhen goesOn;
  std::vector<int> echoedItems;
  HostAnswerRoute route;
  void (*onRefusal)(const EventEnvironment&, int browserId, const ObjectMessage&) = nullptr;
  std::optional<ObjectAddress> (*answerTo)(const ObjectMessage&) = nullptr;
};

// Answers the held action of the message's event by its row in `rows`; nothing for an event
// without a row.
void AnswerHeldDecision(std::span<const HeldDecisionRow> rows, const EventEnvironment& environment,
                        int browserId, const ObjectMessage& message, JSCValue* result);

// A listener argument after the schema's: one plain object whose members, in order, are the
// event's items from `firstItem` on, decoded by the schema (a window's certificate).
struct ItemsObjectArgument {
  const char* event;
  int firstItem;
  std::span<const char* const> members;
};

// How a kind's events are delivered: its schemas, the objects made of items, and the actions
// held for its listeners' results.
struct EventKindRules {
  std::span<const EventSchema> schemas;
  std::span<const ItemsObjectArgument> itemsObjects = {};
  std::span<const HeldDecisionRow> decisions = {};
};

// The listener's arguments after the object itself, as the schema's listenerArguments give
// them, read from the message's items after the object's address: kText a string (other items
// ""), kInt a number (other items 0), kBool a boolean (other items false), kJsonText the value
// the text stands for, kEventBrowserIdArgument the browser the event came through.
std::vector<GRef<JSCValue>> EventListenerArguments(JSCContext* context, const EventSchema& schema,
                                                   const ObjectMessage& message, int browserId);

// CallScriptListener with the environment's log.
ListenerCallOutcome CallListener(JSCValue* listener, const ListenerArgumentMaker& makeArguments,
                                 const EventEnvironment& environment, const std::string& where);

// Delivers one "Callback_" message of any kind that came through `browserId` by the kind's
// rules, without a receiver (`this` unset). True when a listener ran (whether or not it
// threw). The listener runs in its own context, the one whose script registered it. Never
// throws.
bool DispatchEventCallback(int browserId, const ObjectMessage& message,
                           const EventEnvironment& environment, const EventKindRules& rules);

// The application's events (AppEventSchemas); a listener of "OnGetIEDownload" that returns
// false is answered with "Continue_OnGetIEDownload".
bool DispatchAppCallback(int browserId, const ObjectMessage& message,
                         const EventEnvironment& environment);

// The process's environment: its listener map, AppName, dapp of its application object,
// messages to the host (PostToPeerProcess, or SendToPeerProcess without waiting) and the
// host log.
EventEnvironment ProcessAppEventEnvironment();

// The rows of the application kind's message table: "SetHeaderMap", "ExecuteJavaScript",
// "CallCustomFunc", "ReleaseMemory" (this process gives its free heap back) and the events;
// and the registration of that table.
void RegisterAppMessages();

}  // namespace duvo3
