// "widget": a kind that exists for the tests alone. What both processes read of it: its kind
// value and word, its message, its request row and its event schema, as a real kind keeps
// them in its subsystem's common folder.
#pragma once

#include <span>

#include "lib/messaging/event_schema.h"
#include "lib/messaging/object_kind.h"
#include "lib/messaging/request_schema.h"

namespace duvo3::testing {

// Any value above the listed kinds that no other test kind uses.
inline constexpr ObjectKind kWidgetKind = static_cast<ObjectKind>(100);
inline constexpr const char* kWidgetWord = "widget";
inline constexpr const char* kWidgetGrowMessage = "Grow";
inline constexpr const char* kWidgetEventGrown = "OnGrown";
inline constexpr const char* kWidgetAlreadyExists = "the widget already exists.";

// Grow carries the widget's new size and answers nobody.
std::span<const RequestSchema> WidgetRequests();
// OnGrown carries the new size; the listener gets the widget, then the size.
std::span<const EventSchema> WidgetEventSchemas();

// Tells the process the kind's word: once per process, before either side registers.
void AddWidgetKind();

}  // namespace duvo3::testing
