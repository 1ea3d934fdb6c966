// CBC vectors kept as fixtures: one case a line, "key plain cipher" in upper-case hexadecimal,
// "-" for an empty field. They were made with independent implementations (OpenSSL's Blowfish
// and a JavaScript Rijndael), see data/make_vectors.js.
#pragma once

#include <string>
#include <vector>

namespace duvo3::testing {

struct CipherVector {
  std::string key;
  std::string plain;
  std::string cipher;  // raw bytes
  std::string cipher_hex;
};

std::vector<CipherVector> LoadVectors(const std::string& file_name);
std::string FromHex(const std::string& hex);

}  // namespace duvo3::testing
