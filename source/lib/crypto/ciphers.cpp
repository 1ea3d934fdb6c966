#include "lib/crypto/ciphers.h"

#include <cstring>
#include <utility>

#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/blowfish.h"
#include "lib/crypto/rijndael.h"

namespace duvo3 {
namespace {

// Any mode other than "0" replaces the target's content.
constexpr const char* kReplaceMode = "1";

void Pad(std::string& text, std::size_t block) {
  const std::size_t n = block - text.size() % block;
  text.append(n, static_cast<char>(n));
}

// The last byte, read as a signed byte, says how many bytes to drop; a value that is negative
// or larger than the text keeps everything. The dropped bytes are not checked.
void Unpad(std::string& text) {
  if (text.empty()) return;
  const auto v = static_cast<signed char>(text.back());
  if (v >= 0 && static_cast<std::size_t>(v) <= text.size()) text.resize(text.size() - v);
}

std::string ToHex(const std::string& bytes) {
  std::string out(bytes.size() * 2 + 1, '\0');
  BytesToHex(bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()), out.data());
  out.resize(bytes.size() * 2);
  return out;
}

// Cipher input in its raw form, or nullopt when it does not hold a non-zero number of blocks.
std::optional<std::string> CipherBytes(const std::string& data, std::size_t block, bool hex) {
  if (!hex) {
    if (data.empty() || data.size() % block != 0) return std::nullopt;
    return data;
  }
  if (data.empty() || data.size() % (2 * block) != 0) return std::nullopt;
  std::string bytes(data.size() / 2, '\0');
  HexToBytes(data.c_str(), reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  return bytes;
}

// Writes only a computed result, so a failure never touches the target.
bool WriteResult(const std::string& target, const std::optional<std::string>& result) {
  if (!result || target.empty()) return false;
  return WriteFileText(target, *result, kReplaceMode);
}

// The encrypting file functions refuse empty sources, so a cipher file never holds an empty
// text: an empty plain text means a key that does not fit, and must not empty the target.
std::optional<std::string> NonEmpty(std::optional<std::string> plain) {
  if (plain && plain->empty()) return std::nullopt;
  return plain;
}

}  // namespace

// ---- Blowfish ----

namespace {

// nullopt when the key schedules no cipher (empty, or NUL as its first byte).
std::optional<std::string> BlowfishEncrypt(std::string text, const std::string& key, bool hex) {
  Blowfish cipher(key);
  if (!cipher.initialized()) return std::nullopt;
  Pad(text, Blowfish::kBlockSize);
  cipher.EncryptCbc(text);
  return hex ? ToHex(text) : text;
}

}  // namespace

std::string BlowfishEncryptString(std::string text, std::string key, bool hex) {
  return BlowfishEncrypt(std::move(text), key, hex).value_or(std::string());
}

std::optional<std::string> BlowfishDecrypt(const std::string& data, const std::string& key, bool hex) {
  Blowfish cipher(key);
  if (!cipher.initialized()) return std::nullopt;
  auto bytes = CipherBytes(data, Blowfish::kBlockSize, hex);
  if (!bytes) return std::nullopt;
  cipher.DecryptCbc(*bytes);
  Unpad(*bytes);
  return bytes;
}

struct BlowfishPartsEncryptor::State {
  explicit State(const std::string& key) : cipher(key) {}
  Blowfish cipher;
  std::string held;  // fewer bytes than a block
};

BlowfishPartsEncryptor::BlowfishPartsEncryptor(const std::string& key) : state_(std::make_unique<State>(key)) {}

BlowfishPartsEncryptor::~BlowfishPartsEncryptor() = default;

bool BlowfishPartsEncryptor::initialized() const { return state_->cipher.initialized(); }

std::string BlowfishPartsEncryptor::Add(const char* data, std::size_t size) {
  std::string blocks = std::move(state_->held);
  blocks.append(data, size);
  const std::size_t whole = blocks.size() - blocks.size() % Blowfish::kBlockSize;
  state_->held.assign(blocks, whole, std::string::npos);
  blocks.resize(whole);
  state_->cipher.ContinueEncryptCbc(blocks);
  return blocks;
}

std::string BlowfishPartsEncryptor::Finish() {
  std::string last = std::move(state_->held);
  state_->held.clear();
  Pad(last, Blowfish::kBlockSize);
  state_->cipher.ContinueEncryptCbc(last);
  return last;
}

std::string BlowfishDecryptString(std::string data, std::string key, bool hex) {
  return BlowfishDecrypt(data, key, hex).value_or(std::string());
}

bool BlowfishEncryptFile(std::string key, std::string source, std::string target, bool hex) {
  if (source.empty() || target.empty() || key.empty()) return false;
  const std::string content = ReadFileText(source);
  if (content.empty()) return false;
  return WriteResult(target, BlowfishEncrypt(content, key, hex));
}

std::string BlowfishDecryptFileToString(std::string key, std::string source, bool hex) {
  if (source.empty() || key.empty()) return {};
  const std::string content = ReadFileText(source);
  if (content.empty()) return {};
  return BlowfishDecrypt(content, key, hex).value_or(std::string());
}

bool BlowfishDecryptFile(std::string key, std::string source, std::string target, bool hex) {
  if (source.empty() || key.empty()) return false;
  const std::string content = ReadFileText(source);
  if (content.empty()) return false;
  return WriteResult(target, NonEmpty(BlowfishDecrypt(content, key, hex)));
}

// ---- "aes" ----

std::size_t AesLengthClass(std::size_t key_length) {
  if (key_length == 0) return 0;
  if (key_length <= 16) return 16;
  if (key_length <= 24) return 24;
  if (key_length <= 32) return 32;
  return 16;
}

namespace {

// A cipher object scheduled for the key's length class, keys zero-padded to the class.
void ScheduleAes(Rijndael& cipher, const std::string& key) {
  const std::size_t length = AesLengthClass(key.size());
  if (length == 0) throw RijndaelError(kRijndaelEmptyKey);
  char material[Rijndael::kMaxBlockSize] = {};
  std::memcpy(material, key.data(), key.size() < length ? key.size() : length);
  cipher.MakeKey(material, nullptr, length, length);
}

}  // namespace

std::optional<std::string> AesEncrypt(const std::string& text, const std::string& key, bool hex) {
  if (key.empty()) return std::nullopt;
  try {
    Rijndael cipher;
    ScheduleAes(cipher, key);
    std::string data = text;
    Pad(data, cipher.block_length());
    cipher.EncryptCbc(data);
    return hex ? ToHex(data) : data;
  } catch (...) {
    return std::nullopt;
  }
}

std::string AesEncryptString(std::string text, std::string key, bool hex) {
  return AesEncrypt(text, key, hex).value_or(std::string());
}

std::optional<std::string> AesDecrypt(const std::string& data, const std::string& key, bool hex) {
  if (data.empty() || key.empty()) return std::nullopt;
  try {
    Rijndael cipher;
    ScheduleAes(cipher, key);
    auto bytes = CipherBytes(data, cipher.block_length(), hex);
    if (!bytes) return std::nullopt;
    cipher.DecryptCbc(*bytes);
    Unpad(*bytes);
    return bytes;
  } catch (...) {
    return std::nullopt;
  }
}

std::string AesDecryptString(std::string data, std::string key, bool hex) {
  return AesDecrypt(data, key, hex).value_or(std::string());
}

bool AesEncryptFile(std::string key, std::string source, std::string target) {
  if (source.empty() || target.empty()) return false;
  const std::string content = ReadFileText(source);
  if (content.empty()) return false;
  return WriteResult(target, AesEncrypt(content, key, false));
}

bool AesDecryptFile(std::string key, std::string source, std::string target) {
  if (source.empty()) return false;
  const std::string content = ReadFileText(source);
  if (content.empty()) return false;
  return WriteResult(target, NonEmpty(AesDecrypt(content, key, false)));
}

}  // namespace duvo3
