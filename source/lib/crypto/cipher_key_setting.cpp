#include "lib/crypto/cipher_key_setting.h"

#include <cstdlib>

#include "lib/base/files.h"

namespace duvo3 {
namespace {

// The first line without its line break; a key file written by an editor ends in one.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line;
}

}  // namespace

std::string LoadCipherKeySetting(const std::string& exe_folder) {
  if (const char* value = std::getenv(kCipherKeyEnvName); value != nullptr && *value != '\0')
    return value;
  if (!exe_folder.empty()) {
    std::string path = exe_folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += kCipherKeyFileName;
    std::string key = FirstLine(ReadFileText(path));
    if (!key.empty()) return key;
  }
  return kDefaultCipherKeyDefault;
}

}  // namespace duvo3
