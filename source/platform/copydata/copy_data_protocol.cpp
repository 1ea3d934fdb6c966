/*
 * Packs copy-data messages into length-prefixed records for an X property and unpacks them, and
 * turns a text into the NUL-ended payload that a receiver cuts back to text.
 */
#include "platform/copydata/copy_data_protocol.h"

#include <algorithm>

namespace duvo3 {
namespace {

void PutUint32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller must leave four bytes at pos; each byte goes through unsigned char so that a set high
// bit is not sign-extended.
std::uint32_t GetUint32(const std::string& in, std::size_t pos) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  }
  return value;
}

}  // namespace

std::string EncodeCopyDataRecord(const CopyDataMessage& message) {
  std::string out;
  out.reserve(8 + message.data.size());
  PutUint32(out, message.dwData);
  PutUint32(out, static_cast<std::uint32_t>(message.data.size()));
  out += message.data;
  return out;
}

std::vector<CopyDataMessage> DecodeCopyDataRecords(const std::string& property) {
  std::vector<CopyDataMessage> messages;
  std::size_t pos = 0;
  while (property.size() - pos >= 8) {
    CopyDataMessage message;
    message.dwData = GetUint32(property, pos);
    std::size_t count = GetUint32(property, pos + 4);
    pos += 8;
    // Clamping keeps pos within the property, so the subtraction in the loop condition never
    // wraps; with 12 bytes left and a count of 20, only those 12 are kept.
    count = std::min(count, property.size() - pos);
    message.data = property.substr(pos, count);
    pos += count;
    messages.push_back(std::move(message));
  }
  return messages;
}

std::string AppCopyDataBytes(const std::string& text) {
  // Building from c_str drops everything from the first NUL on, so "ab\0cd" gives "ab" followed by
  // one NUL.
  std::string bytes(text.c_str());
  bytes.push_back('\0');
  return bytes;
}

std::string CopyDataText(const std::string& data) {
  std::size_t nul = data.find('\0');
  return nul == std::string::npos ? data : data.substr(0, nul);
}

}  // namespace duvo3
