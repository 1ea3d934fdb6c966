// Parses arbitrary texts as hexadecimal and decimal numbers; every accepted text must convert
// to the other base and back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "lib/crypto/bigint.h"

namespace {

// Lower case without leading zeros, "0" for no digits: the form toHexText prints.
std::string CanonicalHex(std::string hex) {
  for (char& c : hex)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  const std::size_t first = hex.find_first_not_of('0');
  return first == std::string::npos ? "0" : hex.substr(first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  try {
    const std::string decimal = duvo3::BigInt::Zorv(text).toDecimalText("");
    if (duvo3::BigInt::Pelm(decimal).toHexText("") != CanonicalHex(text)) std::abort();
  } catch (const std::runtime_error&) {
  }
  try {
    const std::string hex = duvo3::BigInt::Pelm(text).toHexText("");
    const std::size_t first = text.find_first_not_of('0');
    const std::string canonical = first == std::string::npos ? "0" : text.substr(first);
    if (duvo3::BigInt::Zorv(hex).toDecimalText("") != canonical) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
