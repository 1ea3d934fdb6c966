// Feeds arbitrary cipher text and keys to the decrypting functions, and checks that every
// plain text survives a round trip through both ciphers.
//
// Input layout: byte 0 selects the form (bit 0: hexadecimal), byte 1 the key length (up to 63),
// then the key, then the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/crypto/ciphers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2) return 0;
  const bool hex = bytes[0] & 1;
  const std::size_t key_length = bytes[1] & 63;
  if (size < 2 + key_length) return 0;
  const std::string key(reinterpret_cast<const char*>(bytes + 2), key_length);
  const std::string data(reinterpret_cast<const char*>(bytes + 2 + key_length), size - 2 - key_length);

  const auto blowfish = duvo3::BlowfishDecrypt(data, key, hex);
  const auto aes = duvo3::AesDecrypt(data, key, hex);
  // The plain text is never longer than the cipher bytes.
  if (blowfish && blowfish->size() > data.size()) std::abort();
  if (aes && aes->size() > data.size()) std::abort();

  if (const auto sealed = duvo3::AesEncrypt(data, key, hex)) {
    if (duvo3::AesDecrypt(*sealed, key, hex) != data) std::abort();
  }
  const std::string sealed = duvo3::BlowfishEncryptString(data, key, hex);
  if (!sealed.empty() && duvo3::BlowfishDecryptString(sealed, key, hex) != data) std::abort();
  return 0;
}
