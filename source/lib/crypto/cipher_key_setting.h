// Where the default cipher key comes from.
//
// The key that protects manifests, white lists and installed application files is a setting,
// not a constant: the environment variable DUVO3_CIPHER_KEY when it is set and not empty,
// otherwise the first line of the file "cipher.key" in the program's folder when that line is
// not empty, otherwise kDefaultCipherKeyDefault. Start-up stores the result in the process's
// settings; packages and manifests must be encrypted with the same value.
#pragma once

#include <string>

namespace duvo3 {

// The built-in default of the cipher key setting (24 characters).
inline constexpr const char* kDefaultCipherKeyDefault = "duvo3-default-cipher-k24";
inline constexpr const char* kCipherKeyEnvName = "DUVO3_CIPHER_KEY";
inline constexpr const char* kCipherKeyFileName = "cipher.key";

// `exe_folder` is the program's folder, with or without its trailing separator.
std::string LoadCipherKeySetting(const std::string& exe_folder);

}  // namespace duvo3
