#include "engine/certificate_serial.h"

namespace duvo3 {

namespace {

constexpr std::uint8_t kTagInteger = 0x02;
constexpr std::uint8_t kTagSequence = 0x30;
constexpr std::uint8_t kTagVersion = 0xA0;  // [0] EXPLICIT, constructed

// The bytes not read yet of one DER element's contents.
struct DerSpan {
  const std::uint8_t* data;
  std::size_t size;
};

// Takes the next element off `span`: its tag and its contents, which lie wholly inside `span`.
// False for a high tag number, an indefinite or overlong length, or a length past the end.
bool TakeElement(DerSpan& span, std::uint8_t& tag, DerSpan& contents) {
  if (span.size < 2) return false;
  tag = span.data[0];
  if ((tag & 0x1F) == 0x1F) return false;
  std::size_t at = 1;
  std::size_t length = span.data[at++];
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // 0x80 is BER's indefinite length, which DER forbids; four length bytes reach 4 GB.
    if (count == 0 || count > 4 || span.size - at < count) return false;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | span.data[at++];
  }
  if (span.size - at < length) return false;
  contents = DerSpan{span.data + at, length};
  span.data += at + length;
  span.size -= at + length;
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CertificateSerialNumber(const std::uint8_t* der,
                                                                 std::size_t size) {
  if (der == nullptr) return std::nullopt;
  DerSpan input{der, size};
  DerSpan certificate{};
  DerSpan tbs{};
  DerSpan element{};
  std::uint8_t tag = 0;
  if (!TakeElement(input, tag, certificate) || tag != kTagSequence) return std::nullopt;
  if (!TakeElement(certificate, tag, tbs) || tag != kTagSequence) return std::nullopt;
  if (!TakeElement(tbs, tag, element)) return std::nullopt;
  if (tag == kTagVersion && !TakeElement(tbs, tag, element)) return std::nullopt;
  if (tag != kTagInteger || element.size == 0) return std::nullopt;
  return std::vector<std::uint8_t>(element.data, element.data + element.size);
}

}  // namespace duvo3
