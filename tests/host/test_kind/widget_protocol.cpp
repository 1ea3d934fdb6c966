/*
 * Defines the widget kind's one request row and one event schema, which both processes read, and
 * the call that tells the process the kind's word.
 */
#include "widget_protocol.h"

#include <vector>

namespace duvo3::testing {

std::span<const RequestSchema> WidgetRequests() {
  // A static local, built on the first call, so every returned span views the same rows for the
  // rest of the process's life.
  static const std::vector<RequestSchema> rows = {
      {kWidgetGrowMessage, ReplyRule::kNoReply, {{"size", RequestItem::kInt}}},
  };
  return rows;
}

namespace {
const EventSchema kWidgetSchemas[] = {{kWidgetEventGrown, {EventItem::kInt}, {0}}};
}  // namespace

std::span<const EventSchema> WidgetEventSchemas() { return kWidgetSchemas; }

void AddWidgetKind() { AddObjectKind(kWidgetKind, kWidgetWord); }

}  // namespace duvo3::testing
