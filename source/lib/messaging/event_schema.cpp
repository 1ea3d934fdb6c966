/*
 * Looks up an event's schema by its exact name, derives the name of the function the event calls,
 * and checks a message's items against the schema's types.
 */
#include "lib/messaging/event_schema.h"

#include <limits>

namespace duvo3 {

const EventSchema* FindEventSchema(std::span<const EventSchema> schemas, std::string_view event) {
  for (const EventSchema& schema : schemas) {
    // A linear scan; where names repeat, the first entry wins.
    if (schema.event == event) return &schema;
  }
  return nullptr;
}

std::string EventFunctionName(const EventSchema& schema, const ObjectMessage& message) {
  if (schema.function.item < 0) return schema.event;
  const Json::Value& item = message.Argument(static_cast<Json::ArrayIndex>(schema.function.item));
  // An item that is not a string leaves the prefix alone as the name.
  return std::string(schema.function.prefix) + (item.isString() ? item.asString() : std::string());
}

bool ItemsFitSchema(const EventSchema& schema, const Json::Value& items) {
  // A wrong count fails before any type is checked.
  if (!items.isArray() || items.size() != schema.items.size()) return false;
  for (Json::ArrayIndex i = 0; i < items.size(); ++i) {
    const Json::Value& item = items[i];
    switch (schema.items[i]) {
      case EventItem::kText:
      case EventItem::kJsonText:
        if (!item.isString()) return false;
        break;
      case EventItem::kInt:
        if (!item.isInt()) return false;
        break;
      case EventItem::kBool:
        if (!item.isBool()) return false;
        break;
    }
  }
  return true;
}

}  // namespace duvo3
