// Encrypts a file the way an installed package stores it (Blowfish with the cipher key
// setting, raw bytes): encrypt_file SOURCE TARGET.
#include <cstdio>

#include "lib/base/files.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET\n", argv[0]);
    return 2;
  }
  const std::string key = duvo3::LoadCipherKeySetting(duvo3::GetExeFolder());
  return duvo3::BlowfishEncryptFile(key, argv[1], argv[2], false) ? 0 : 1;
}
