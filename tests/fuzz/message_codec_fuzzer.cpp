// Decodes arbitrary bytes as the parameters of a process message, the way the host takes what a
// web process sends it: a serialised GVariant that need not be of the expected type or well
// formed. A message that decodes must keep its arguments through another encode and decode,
// and the object it addresses must be the one a message built for that object addresses.
//
// Input layout: byte 0 selects the variant type (even: the message's own "(st)", odd: a type
// read from the next bytes up to a NUL), byte 1 the name length (up to 63), then the name, then
// the serialised variant.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/messaging/message_codec.h"

namespace {

std::string Encoded(const duvo3::ObjectMessage& message) {
  GVariant* parameters = g_variant_ref_sink(duvo3::ObjectMessageParameters(message));
  const auto decoded = duvo3::ObjectMessageFromParameters(message.name.c_str(), parameters);
  g_variant_unref(parameters);
  if (!decoded || decoded->name != message.name || decoded->sequence != message.sequence) {
    std::abort();
  }
  return decoded->ArgumentsText();
}

void CheckDecoded(const duvo3::ObjectMessage& message) {
  // The readers take any argument list.
  (void)message.Waits();
  (void)message.Argument(0);
  (void)message.Argument(1);
  const std::string once = Encoded(message);
  const std::string twice = Encoded(*duvo3::ObjectMessage::FromWire(message.name, once, message.sequence));
  if (once != twice) std::abort();
  if (const auto address = message.Address()) {
    if (duvo3::ObjectMessage::To(*address, message.name, false).Address() != address) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  std::size_t pos = 2;
  const std::size_t name_length = bytes[1] & 63;
  if (size < pos + name_length) return 0;
  const std::string name(reinterpret_cast<const char*>(bytes + pos), name_length);
  pos += name_length;
  std::string type = duvo3::kObjectMessageParameterType;
  if (bytes[0] & 1) {
    const void* end = std::memchr(bytes + pos, '\0', size - pos);
    if (end == nullptr) return 0;
    type.assign(reinterpret_cast<const char*>(bytes + pos));
    pos += type.size() + 1;
    if (!g_variant_type_string_is_valid(type.c_str()) ||
        !g_variant_type_is_definite(G_VARIANT_TYPE(type.c_str()))) {
      return 0;
    }
  }
  // Untrusted data: GLib checks it on access and reads a malformed value as the type's default.
  GBytes* data = g_bytes_new(bytes + pos, size - pos);
  GVariant* parameters = g_variant_ref_sink(
      g_variant_new_from_bytes(G_VARIANT_TYPE(type.c_str()), data, FALSE));
  g_bytes_unref(data);
  const auto message = duvo3::ObjectMessageFromParameters(name.c_str(), parameters);
  g_variant_unref(parameters);
  if (message) CheckDecoded(*message);
  return 0;
}
