// The one sender of events to page scripts, for every kind of object: it finds the listener of
// the object's event, checks the items against the kind's event schema and posts
// "Callback_" + event, addressed to the object, to the listener's browser and frame.
//
// Used on the main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include <json/json.h>

#include "host/browser/listeners.h"
#include "lib/messaging/event_schema.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

inline constexpr const char* kEventSchemaErrorPrefix = "[Event Schema Error]:";

// The event schemas of a kind, from its protocol header or as the kind registered them; empty
// for a kind that has no events.
std::span<const EventSchema> KindEventSchemas(ObjectKind kind);
// A kind's event schemas, registered once at start-up by a kind the table does not list.
void RegisterKindEventSchemas(ObjectKind kind, std::span<const EventSchema> schemas);

// An event's items in their order.
Json::Value EventItems(std::initializer_list<Json::Value> values);
// Sizes travel as signed 32-bit ints: larger ones keep their low 32 bits.
Json::Int CutToInt32(std::int64_t value);

// "Callback_" + event to the object at `address`, not waiting, then `items`.
ObjectMessage EventMessage(const ObjectAddress& address, const std::string& event,
                           const Json::Value& items);

// EventMessage when `items` fit the event's schema in `schemas`. Items that do not, or an
// event without a schema, are a fault of the caller: it is written to the host log
// (kEventSchemaErrorPrefix) and nothing is made.
std::optional<ObjectMessage> CheckedEventMessage(std::span<const EventSchema> schemas,
                                                 const ObjectAddress& address, const std::string& event,
                                                 const Json::Value& items);

// Posts `message` to the frame that registered the listener, not waiting. A listener whose
// page has gone is not noticed: the post just fails.
void PostToListener(const Listener& listener, const ObjectMessage& message);

class EventSender {
 public:
  explicit EventSender(ListenerTable& listeners) : listeners_(listeners) {}

  bool Listens(const ObjectAddress& address, const std::string& event) const {
    return listeners_.Find(address, event).exists();
  }
  // Posts the event to its listener; false when nobody listens. Items that do not fit the
  // kind's schema of the event are a fault of the caller: it is written to the host log and
  // nothing is sent (true all the same, as a listener exists).
  bool Send(const ObjectAddress& address, const std::string& event, const Json::Value& items);

 private:
  ListenerTable& listeners_;
};

}  // namespace duvo3
