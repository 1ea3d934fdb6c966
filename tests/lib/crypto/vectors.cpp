/*
 * Turns the fixture files into test vectors. LoadVectors splits each line into three fields and
 * converts each one to raw bytes with FromHex. It also keeps the cipher field's original text, so
 * the hexadecimal form can be compared directly.
 */
#include "vectors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace duvo3::testing {

std::string FromHex(const std::string& hex) {
  // A lone "-" stands for an empty field in the fixtures.
  if (hex == "-") return {};
  std::string out;
  // Reads two digits per byte, so an odd trailing digit is dropped: "ABC" gives one byte.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::vector<CipherVector> LoadVectors(const std::string& file_name) {
  std::ifstream in(std::string(DUVO3_TEST_DATA_DIR) + "/" + file_name);
  if (!in) throw std::runtime_error("missing fixture " + file_name);
  std::vector<CipherVector> vectors;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key, plain, cipher;
    // Lines with fewer than three fields, such as blank ones, are skipped.
    if (!(fields >> key >> plain >> cipher)) continue;
    vectors.push_back({FromHex(key), FromHex(plain), FromHex(cipher), cipher});
  }
  return vectors;
}

}  // namespace duvo3::testing
