#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"
#include "lib/crypto/rijndael.h"
#include "vectors.h"

namespace duvo3 {
namespace {

using testing::FromHex;
using testing::LoadVectors;

// The published single-block examples (128-bit block, 128/192/256-bit keys): they check the
// round function and the key expansion, including its extra step for 8-word keys.
TEST(RijndaelTest, BlockCoreMatchesPublishedAesExamples) {
  const std::string plain = FromHex("00112233445566778899AABBCCDDEEFF");
  struct Case {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090A0B0C0D0E0F", "69C4E0D86A7B0430D8CDB78070B4C55A"},
      {"000102030405060708090A0B0C0D0E0F1011121314151617", "DDA97CA4864CDFE06EAF70A0EC0D7191"},
      {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
       "8EA2B7CA516745BFEAFC49904B496089"},
  };
  for (const auto& c : cases) {
    const std::string key = FromHex(c.key);
    Rijndael cipher;
    cipher.MakeKey(key.data(), nullptr, key.size(), 16);
    std::uint8_t out[16], back[16];
    cipher.EncryptBlock(reinterpret_cast<const std::uint8_t*>(plain.data()), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), FromHex(c.cipher)) << c.key;
    cipher.DecryptBlock(out, back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 16), plain);
  }
}

// CBC vectors of every length class (keys of 3 to 40 bytes, bytes from 0x80 up) with 128-,
// 192- and 256-bit blocks, made by an independent implementation.
TEST(RijndaelTest, CbcVectorsOfAllLengthClassesInBothFormsAndBack) {
  const auto vectors = LoadVectors("rijndael_cbc_vectors.txt");
  ASSERT_GE(vectors.size(), 30u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.cipher_hex);
    const std::size_t block = AesLengthClass(v.key.size());
    EXPECT_EQ(v.cipher.size(), (v.plain.size() / block + 1) * block);
    EXPECT_EQ(AesEncryptString(v.plain, v.key, false), v.cipher);
    EXPECT_EQ(AesEncryptString(v.plain, v.key, true), v.cipher_hex);
    EXPECT_EQ(AesDecryptString(v.cipher, v.key, false), v.plain);
    EXPECT_EQ(AesDecryptString(v.cipher_hex, v.key, true), v.plain);
  }
}

TEST(RijndaelTest, LengthClassFollowsKeyLength) {
  struct Case {
    std::size_t key_length;
    std::size_t block;
  } cases[] = {{0, 0}, {1, 16}, {16, 16}, {17, 24}, {24, 24}, {25, 32}, {32, 32}, {33, 16}, {100, 16}};
  for (const auto& c : cases) EXPECT_EQ(AesLengthClass(c.key_length), c.block) << c.key_length;

  const std::string text = "the same text";
  // Short keys are zero-padded to their class; long keys are cut to 16 bytes.
  EXPECT_EQ(AesEncryptString(text, "fives", true), AesEncryptString(text, std::string("fives") + std::string(11, '\0'), true));
  const std::string key40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  EXPECT_EQ(AesEncryptString(text, key40, true), AesEncryptString(text, key40.substr(0, 16), true));
  // The default key has 24 characters, so its blocks are 24 bytes long.
  for (const std::string t : {"", "x", "exactly-twenty-four-byte", "a somewhat longer text of forty bytes..."})
    EXPECT_EQ(AesEncryptString(t, kDefaultCipherKeyDefault, false).size() % 24, 0u);
  // A whole block of text gets a whole block of padding and comes back whatever its last byte.
  const std::string block16 = std::string("fifteen bytes..") + '\xFF';
  const std::string raw = AesEncryptString(block16, "sixteen-byte-key", false);
  EXPECT_EQ(raw.size(), 32u);
  EXPECT_EQ(AesDecryptString(raw, "sixteen-byte-key", false), block16);
}

TEST(RijndaelTest, FailuresGiveEmptyTextAndNoValue) {
  const std::string key = "a 24 byte key for blocks";  // 24 bytes
  const std::string raw = AesEncryptString("some plain text", key, false);
  const std::string hex = AesEncryptString("some plain text", key, true);
  ASSERT_EQ(raw.size(), 24u);
  struct Case {
    std::string data;
    std::string key;
    bool hex;
  } cases[] = {
      {raw, "", false},
      {"", key, false},
      {"", key, true},
      {raw.substr(0, 16), key, false},     // not a whole block of this class
      {raw, "sixteen-byte-key", false},    // another class: 24 is no multiple of 16
      {hex.substr(0, 46), key, true},
      {hex + "0", key, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AesDecryptString(c.data, c.key, c.hex), "");
    EXPECT_FALSE(AesDecrypt(c.data, c.key, c.hex).has_value());
  }
  EXPECT_EQ(AesEncryptString("text", "", true), "");
  EXPECT_FALSE(AesEncrypt("text", "", true).has_value());
  // Lower-case letters are no hexadecimal digits.
  std::string lower = hex;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_NE(AesDecryptString(lower, key, true), "some plain text");
}

TEST(RijndaelTest, OwnChecksThrowTheirTexts) {
  auto message = [](auto&& action) -> std::string {
    try {
      action();
    } catch (const RijndaelError& e) {
      return e.what();
    }
    return "no error";
  };
  const char key[32] = {};
  Rijndael cipher;
  std::string data(16, 'x');
  EXPECT_EQ(message([&] { cipher.EncryptCbc(data); }), kRijndaelNotInitialized);
  EXPECT_EQ(message([&] { cipher.MakeKey(nullptr, nullptr, 16, 16); }), kRijndaelEmptyKey);
  EXPECT_EQ(message([&] { cipher.MakeKey(key, nullptr, 20, 20); }), kRijndaelIncorrectKeyLength);
  cipher.MakeKey(key, nullptr, 32, 32);
  EXPECT_EQ(cipher.rounds(), 14);
  EXPECT_EQ(message([&] { cipher.EncryptCbc(data); }), kRijndaelNotBlockMultiple);
  std::string empty;
  EXPECT_EQ(message([&] { cipher.DecryptCbc(empty); }), kRijndaelNotBlockMultiple);
}

}  // namespace
}  // namespace duvo3
