// The wire form of a process message: a WebKitUserMessage whose name is the message name and
// whose parameters are (argument list as one JSON array text, call sequence number).
// Plain GLib, so that the host and the web extension share one codec.
#pragma once

#include <glib.h>

#include <optional>
#include <string>

#include "lib/messaging/object_message.h"

namespace duvo3 {

// A new floating GVariant of type "(st)"; the user message that takes it sinks it.
GVariant* ObjectMessageParameters(const ObjectMessage& message);

// Null when the parameters are missing, of another type, or not a JSON array.
std::optional<ObjectMessage> ObjectMessageFromParameters(const char* name, GVariant* parameters);

}  // namespace duvo3
