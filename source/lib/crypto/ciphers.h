// Blowfish and "aes" (Rijndael) over byte texts and whole files.
//
// Both ciphers run in CBC mode from an all-zero vector with padding of n bytes of value n
// (1 to a whole block). Cipher text is raw bytes or upper-case hexadecimal text. None of these
// functions throws; each call schedules its own key, so calls are independent and thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace duvo3 {

// ---- Blowfish (key: the bytes before the first NUL, at most 56 of them) ----

// The empty text for an empty key.
std::string BlowfishEncryptString(std::string text, std::string key, bool hex);
// The empty text for an empty key or data that does not hold a non-zero multiple of 8 bytes
// (hexadecimal data: a non-zero multiple of 16 characters).
std::string BlowfishDecryptString(std::string data, std::string key, bool hex);
// As BlowfishDecryptString, but tells a failure (nullopt) from a plain text that is empty.
std::optional<std::string> BlowfishDecrypt(const std::string& data, const std::string& key, bool hex);

// False for an empty path or key, an empty or unreadable source and a target that cannot be
// written.
bool BlowfishEncryptFile(std::string key, std::string source, std::string target, bool hex);
// The empty text for an empty path or key, an empty or unreadable source or a failed decryption.
std::string BlowfishDecryptFileToString(std::string key, std::string source, bool hex);
// As BlowfishEncryptFile; a failed decryption, or one that leaves no text, also gives false.
// On false the target is left as it was, so decrypting a file onto itself with a key that
// does not fit it loses nothing. (A key of the right kind that is merely wrong is not detected:
// it gives unrelated bytes.)
bool BlowfishDecryptFile(std::string key, std::string source, std::string target, bool hex);

// Blowfish encryption of a text given in parts, for texts too large to hold whole: the parts'
// outputs joined are the raw bytes BlowfishEncryptString gives for the whole text.
class BlowfishPartsEncryptor {
 public:
  explicit BlowfishPartsEncryptor(const std::string& key);
  ~BlowfishPartsEncryptor();
  BlowfishPartsEncryptor(const BlowfishPartsEncryptor&) = delete;
  BlowfishPartsEncryptor& operator=(const BlowfishPartsEncryptor&) = delete;

  // False for a key that schedules no cipher (empty, or NUL as its first byte).
  bool initialized() const;
  // The cipher of the whole blocks given so far; the bytes short of a block wait for the next
  // part or for Finish.
  std::string Add(const char* data, std::size_t size);
  // The cipher of the rest with its padding; the encryptor is done then.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// ---- "aes": Rijndael whose key and block length follow from the key's length ----

// Key length to key and block length: 1-16 -> 16, 17-24 -> 24, 25-32 -> 32, longer -> 16
// (only the first 16 bytes are then used); 0 for the empty key.
std::size_t AesLengthClass(std::size_t key_length);

// The empty text for an empty key.
std::string AesEncryptString(std::string text, std::string key, bool hex);
std::optional<std::string> AesEncrypt(const std::string& text, const std::string& key, bool hex);
// The empty text for an empty key or data that does not hold a non-zero multiple of the block.
std::string AesDecryptString(std::string data, std::string key, bool hex);
std::optional<std::string> AesDecrypt(const std::string& data, const std::string& key, bool hex);

// Raw cipher bytes in the file. False for an empty path, an empty or unreadable source, a
// failed cipher (an empty key, a source that is no cipher text under that key's class, a
// decryption that leaves no text) and a target that cannot be written; on false the target is
// left as it was.
bool AesEncryptFile(std::string key, std::string source, std::string target);
bool AesDecryptFile(std::string key, std::string source, std::string target);

}  // namespace duvo3
