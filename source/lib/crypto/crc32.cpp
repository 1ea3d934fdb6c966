/*
 * Computes the standard CRC-32 with a byte-at-a-time table built at compile time. Crc32Hex feeds a
 * text, or a file's chunks, through Crc32Update and carries the finished value from one chunk to
 * the next.
 */
#include "lib/crypto/crc32.h"

#include <array>
#include <cstdio>

#include "lib/crypto/digest_input.h"

namespace duvo3 {
namespace {

// Entry i is the register after byte i has been shifted through eight steps of the reflected
// polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

// `crc` is the running register as the caller sees it (the final, inverted form), so updates
// can be chained starting from 0.
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t c = ~crc;
  for (std::size_t i = 0; i < length; ++i) c = kTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::uint32_t Crc32(const void* data, std::size_t length) { return Crc32Update(0, data, length); }

std::string Crc32Hex(const std::string& text_or_path, bool is_file) {
  std::uint32_t crc = 0;
  if (!ReadDigestInput(text_or_path, is_file,
                       [&](const char* data, std::size_t size) { crc = Crc32Update(crc, data, size); })) {
    return {};
  }
  // Eight hex digits plus the NUL; "%X" drops leading zeros, so no bytes (CRC 0) prints "0".
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(crc));
  return text;
}

}  // namespace duvo3
