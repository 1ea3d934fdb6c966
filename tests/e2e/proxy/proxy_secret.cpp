// Writes a secret value of "config.ini"'s [proxy] section the way the host reads it: Blowfish
// under the proxy key setting, upper-case hexadecimal. Usage: proxy_secret PLAIN_TEXT
#include <cstdio>

#include "host/startup/config_file.h"
#include "lib/crypto/ciphers.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PLAIN_TEXT\n", argv[0]);
    return 2;
  }
  std::string secret = duvo3::BlowfishEncryptString(argv[1], duvo3::LoadProxyKeySetting(), true);
  std::printf("%s\n", secret.c_str());
  return secret.empty() ? 1 : 0;
}
