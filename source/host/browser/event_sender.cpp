/*
 * Sends script events for every object kind. Send looks up the listener of the object's event and
 * checks the items against the kind's schemas through CheckedEventMessage. It then posts the built
 * message to the listener's renderer frame. Schemas come first from the fixed table of protocol
 * headers and only then from a process-wide map that RegisterKindEventSchemas fills, so a kind in
 * the table is never looked up in the map. A schema mismatch is found only after the listener
 * check, is logged and dropped, and Send still reports true.
 */
#include "host/browser/event_sender.h"

#include <map>

#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

struct KindSchemas {
  ObjectKind kind;
  std::span<const EventSchema> (*schemas)();
};

// One row per kind that has events.
constexpr KindSchemas kKindSchemas[] = {
    {ObjectKind::kApp, AppEventSchemas},
    {ObjectKind::kWin, WinEventSchemas},
    {ObjectKind::kPage, PageEventSchemas},
    {ObjectKind::kIePage, IePageEventSchemas},
};

// A function-local static, so the map exists on first use whatever order start-up code registers
// in.
std::map<ObjectKind, std::span<const EventSchema>>& RegisteredSchemas() {
  static std::map<ObjectKind, std::span<const EventSchema>> schemas;
  return schemas;
}

}  // namespace

std::span<const EventSchema> KindEventSchemas(ObjectKind kind) {
  for (const KindSchemas& row : kKindSchemas) {
    if (row.kind == kind) return row.schemas();
  }
  // Only kinds absent from kKindSchemas reach the map; a kind never registered gets an empty span.
  auto registered = RegisteredSchemas().find(kind);
  return registered != RegisteredSchemas().end() ? registered->second : std::span<const EventSchema>();
}

void RegisterKindEventSchemas(ObjectKind kind, std::span<const EventSchema> schemas) {
  // A second registration of the same kind replaces the first; a kind listed in kKindSchemas can
  // be stored here but KindEventSchemas never returns it.
  RegisteredSchemas()[kind] = schemas;
}

Json::Value EventItems(std::initializer_list<Json::Value> values) {
  Json::Value items(Json::arrayValue);
  for (const Json::Value& value : values) items.append(value);
  return items;
}

// Example: 0x100000005 (4294967301) keeps its low 32 bits, 5; 0xFFFFFFFF fits in 32 bits but read
// as a signed Json::Int it becomes -1.
Json::Int CutToInt32(std::int64_t value) {
  return static_cast<Json::Int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

ObjectMessage EventMessage(const ObjectAddress& address, const std::string& event,
                           const Json::Value& items) {
  ObjectMessage message = ObjectMessage::To(address, CallbackMessageName(event), false);
  // Each element of items becomes one argument of the message, in the order EventItems appended
  // them.
  for (const Json::Value& item : items) message.Add(item);
  return message;
}

void PostToListener(const Listener& listener, const ObjectMessage& message) {
  // Send has already checked the listener; this guard matters only for direct callers holding an
  // empty Listener.
  if (!listener.exists()) return;
  PostToPeerProcess(PeerProcess::kRenderer, listener.browserId, listener.frameId, message);
}

std::optional<ObjectMessage> CheckedEventMessage(std::span<const EventSchema> schemas,
                                                 const ObjectAddress& address, const std::string& event,
                                                 const Json::Value& items) {
  const EventSchema* schema = FindEventSchema(schemas, event);
  // An unknown event and mismatched items take the same path: one host-log line with the kind
  // word, the event name and the items as JSON.
  if (schema == nullptr || !ItemsFitSchema(*schema, items)) {
    WriteHostLog(std::string(kEventSchemaErrorPrefix) + KindWord(address.kind) + " " + event +
                     " " + JsonToText(items),
                 true);
    return std::nullopt;
  }
  return EventMessage(address, event, items);
}

bool EventSender::Send(const ObjectAddress& address, const std::string& event,
                       const Json::Value& items) {
  const Listener listener = listeners_.Find(address, event);
  // The listener is checked before the schema, so an event nobody listens to is never validated or
  // logged, even when its items are wrong.
  if (!listener.exists()) return false;
  std::optional<ObjectMessage> message = CheckedEventMessage(KindEventSchemas(address.kind), address, event, items);
  if (message) PostToListener(listener, *message);
  return true;
}

}  // namespace duvo3
