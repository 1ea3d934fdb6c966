/*
 * Turns an ObjectMessage into the "(st)" parameters of a user message and back: the argument list
 * travels as one JSON text, with the call's sequence number beside it.
 */
#include "lib/messaging/message_codec.h"

namespace duvo3 {

GVariant* ObjectMessageParameters(const ObjectMessage& message) {
  const std::string text = message.ArgumentsText();
  return g_variant_new(kObjectMessageParameterType, text.c_str(),
                       static_cast<guint64>(message.sequence));
}

std::optional<ObjectMessage> ObjectMessageFromParameters(const char* name, GVariant* parameters) {
  if (name == nullptr || parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kObjectMessageParameterType))) {
    return std::nullopt;
  }
  const char* text = nullptr;
  guint64 sequence = 0;
  // "&s" borrows the string from parameters; FromWire receives it as a std::string, so the message
  // keeps its own copy.
  g_variant_get(parameters, "(&st)", &text, &sequence);
  return ObjectMessage::FromWire(name, text ? text : "", sequence);
}

}  // namespace duvo3
