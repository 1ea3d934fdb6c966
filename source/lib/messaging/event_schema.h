// What an event carries from the browser process to its listener, declared once for both
// sides: the sender builds the message's items from the schema, the render side turns them
// into the listener's arguments by the same schema, and a contract test checks the two.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

#include "lib/messaging/object_message.h"

namespace duvo3 {

// The type of one item on the wire. kJsonText travels as text and reaches the listener as the
// value the text stands for (an object or array when it is one, else the text).
enum class EventItem { kText, kInt, kBool, kJsonText };

// In a schema's listener arguments: the browser the event came through, in place of an item.
inline constexpr int kEventBrowserIdArgument = -1;

// Which function of the object an event calls: by default the listener of the event itself.
// An event named at run time (an IE page's document raises any name) or one that calls a
// function kept under an item (a tray menu item's callback) names it by the text of `item`,
// after `prefix`.
struct EventFunctionKey {
  int item = -1;  // -1: the event's own name
  const char* prefix = "";
};

struct EventSchema {
  std::string event;                   // "OnLoadEnd"
  std::vector<EventItem> items;        // the message's items after the object's address
  std::vector<int> listenerArguments;  // after the object itself: item indexes in the
                                       // listener's order, or kEventBrowserIdArgument
  EventFunctionKey function = {};
  bool objectFirst = true;             // false: the function gets listenerArguments alone
};

// The name the function of the event in `message` is kept under: the event itself unless the
// schema names it by an item.
std::string EventFunctionName(const EventSchema& schema, const ObjectMessage& message);

// The schema of the event in the table, or null.
const EventSchema* FindEventSchema(std::span<const EventSchema> schemas, std::string_view event);

// Whether the items have the schema's count and types. An int item must be a 32-bit integer;
// text and JSON-text items strings; bool items booleans.
bool ItemsFitSchema(const EventSchema& schema, const Json::Value& items);

}  // namespace duvo3
