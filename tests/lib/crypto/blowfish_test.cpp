/*
 * Tests the Blowfish block cipher and the string, optional-result and parts-encryption functions
 * built on it. Single 64-bit blocks are checked against published vectors in both directions, then
 * CBC encryption with padding is checked against a vectors file in raw and hex form. Further tests
 * fix how keys are cut at the first NUL and after 56 bytes, how malformed cipher input gives an
 * empty string or an empty optional, that lower-case hex does not decrypt, how the last plain byte
 * decides what padding is removed, and that BlowfishPartsEncryptor fed in pieces yields exactly
 * the bytes of one whole call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/crypto/blowfish.h"
#include "lib/crypto/ciphers.h"
#include "vectors.h"

namespace duvo3 {
namespace {

using testing::FromHex;
using testing::LoadVectors;

// Reads up to 8 hex digits as one 32-bit half block; std::stoul throws on text with no hex digit,
// which the table never has.
std::uint32_t Word(const std::string& hex) { return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)); }

// Published single-block vectors of the algorithm (keys without NUL bytes, which this API cuts).
TEST(BlowfishTest, BlockCoreMatchesPublishedVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  };
  for (const auto& c : cases) {
    // FromHex turns the 16-digit key into 8 bytes; none of these keys has a zero byte, so the
    // constructor's cut at NUL takes nothing away.
    Blowfish cipher(FromHex(c.key));
    ASSERT_TRUE(cipher.initialized());
    const std::string plain = c.plain, expected = c.cipher;
    // The first 8 hex digits are the left word and the last 8 the right; EncryptBlock rewrites
    // both words in place.
    std::uint32_t left = Word(plain.substr(0, 8)), right = Word(plain.substr(8));
    cipher.EncryptBlock(left, right);
    EXPECT_EQ(left, Word(expected.substr(0, 8))) << c.key;
    EXPECT_EQ(right, Word(expected.substr(8))) << c.key;
    // Decrypting the cipher words in place must give back the original halves.
    cipher.DecryptBlock(left, right);
    EXPECT_EQ(left, Word(plain.substr(0, 8)));
    EXPECT_EQ(right, Word(plain.substr(8)));
  }
}

// CBC with a zero vector and padding; covers the empty text, whole-block texts, a key with
// bytes from 0x80 up, a 60-byte key (56 used) and a key with a NUL inside.
TEST(BlowfishTest, CbcVectorsInBothFormsAndBack) {
  // Each vector holds plain text, key, raw cipher bytes and their hex form; requiring at least 12
  // keeps a missing or cut file from passing an empty loop.
  const auto vectors = LoadVectors("blowfish_cbc_vectors.txt");
  ASSERT_GE(vectors.size(), 12u);
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.cipher_hex);
    // The last argument selects hex text instead of raw bytes, for encryption and decryption
    // alike.
    EXPECT_EQ(BlowfishEncryptString(v.plain, v.key, false), v.cipher);
    EXPECT_EQ(BlowfishEncryptString(v.plain, v.key, true), v.cipher_hex);
    // Padding always adds 1 to 8 bytes: a 20-byte text gives (2+1)*8 = 24 bytes, an 8-byte text 16
    // and the empty text 8.
    EXPECT_EQ(v.cipher.size(), (v.plain.size() / 8 + 1) * 8);
    EXPECT_EQ(BlowfishDecryptString(v.cipher, v.key, false), v.plain);
    EXPECT_EQ(BlowfishDecryptString(v.cipher_hex, v.key, true), v.plain);
  }
}

TEST(BlowfishTest, KeyIsCutAtNulAndAfter56Bytes) {
  const std::string text = "some text to protect";
  // The key stops at its first NUL, so "ab\0cd" and "ab" schedule the same cipher.
  EXPECT_EQ(BlowfishEncryptString(text, std::string("ab\0cd", 5), true), BlowfishEncryptString(text, "ab", true));
  const std::string key56 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRST";
  ASSERT_EQ(key56.size(), 56u);
  // Bytes after the 56th are ignored, while the check below shows the 56th byte still counts.
  EXPECT_EQ(BlowfishEncryptString(text, key56 + "extra", true), BlowfishEncryptString(text, key56, true));
  EXPECT_NE(BlowfishEncryptString(text, key56.substr(0, 55), true), BlowfishEncryptString(text, key56, true));
  // No usable key: nothing is encrypted.
  EXPECT_EQ(BlowfishEncryptString(text, "", true), "");
  // A key starting with NUL is empty once cut, so nothing is encrypted in raw form either.
  EXPECT_EQ(BlowfishEncryptString(text, std::string("\0ab", 3), false), "");
  // Decryption with an empty key gives "" even for text made with a good key.
  EXPECT_EQ(BlowfishDecryptString(BlowfishEncryptString(text, "k", true), "", true), "");
}

TEST(BlowfishTest, MalformedCipherInputGivesEmptyTextAndNoValue) {
  const std::string key = "key";
  // "0123456789" is 10 bytes, padded to 16, and hex doubles that to 32 characters.
  const std::string good = BlowfishEncryptString("0123456789", key, true);  // 32 characters
  struct Case {
    std::string data;
    bool hex;
  } cases[] = {
      {"", false},
      {"", true},
      {std::string(7, 'x'), false},
      {std::string(12, 'x'), false},
      {good.substr(0, 24), true},  // 12 bytes
      {good.substr(0, 31), true},  // odd
      {good.substr(0, 8), true},
  };
  // Every case is refused: empty input in both forms, raw lengths 7 and 12 that are not whole
  // blocks, 24 hex characters (12 bytes), an odd hex length and 8 hex characters (4 bytes); the
  // string form gives "", and only the optional form tells this apart from an empty plain text.
  for (const auto& c : cases) {
    EXPECT_EQ(BlowfishDecryptString(c.data, key, c.hex), "") << c.data;
    EXPECT_FALSE(BlowfishDecrypt(c.data, key, c.hex).has_value()) << c.data;
  }
  // An encrypted empty text is a success with an empty result.
  auto empty = BlowfishDecrypt(BlowfishEncryptString("", key, false), key, false);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, "");
}

TEST(BlowfishTest, HexInputReadsOnlyUpperCaseDigits) {
  const std::string key = "key";
  std::string hex = BlowfishEncryptString("hello", key, true);
  // The hex must hold a letter, or the lower-case copy would equal it and the check below could
  // not fail for the right reason.
  ASSERT_NE(hex.find_first_of("ABCDEF"), std::string::npos);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(BlowfishDecryptString(lower, key, true), "hello");
  EXPECT_EQ(BlowfishDecryptString(hex, key, true), "hello");
}

// Decrypts blocks made without padding, so the last plain byte is chosen by the test.
TEST(BlowfishTest, UnpaddingFollowsTheLastByteOnly) {
  const std::string key = "pad-key";
  struct Case {
    std::string plain;
    std::string expected;
  } cases[] = {
      {std::string("abcdefg\x80", 8), std::string("abcdefg\x80", 8)},        // negative: keep all
      {std::string("abcdefg\xFF", 8), std::string("abcdefg\xFF", 8)},
      {std::string("abcdefg\x09", 8), std::string("abcdefg\x09", 8)},        // longer than text
      {std::string("abcdefg\x00", 8), std::string("abcdefg\x00", 8)},        // zero removes nothing
      {std::string("abcdefg\x03", 8), std::string("abcde", 5)},              // not verified
      {std::string("abcdefg\x08", 8), std::string()},
      {std::string("0123456789abcde\x10", 16), std::string()},              // 16 <= length
  };
  for (const auto& c : cases) {
    // Each plain text is a whole number of blocks and EncryptCbc on the cipher object encrypts it
    // in place without padding, so decryption reads the test's last byte as the pad count: 0x80
    // and 0xFF are negative as char and 9 exceeds the 8-byte length, so all is kept; 0 removes
    // nothing; 3 removes three bytes unchecked; 8 and 0x10 (16) remove everything.
    std::string data = c.plain;
    Blowfish cipher(key);
    cipher.EncryptCbc(data);
    EXPECT_EQ(BlowfishDecryptString(data, key, false), c.expected);
  }
}

// A text encrypted in parts of any sizes, blocks split across parts among them, gives the
// bytes it gives whole; a key that schedules no cipher is told.
TEST(BlowfishTest, PartsJoinedAreTheWholeTextsCipher) {
  const std::string key = "parts-key";
  std::string text;
  // 100 bytes from i*31+5 wrapped into char, so bytes from 0x80 up are among them.
  for (int i = 0; i < 100; ++i) text += static_cast<char>(i * 31 + 5);
  // Each list is the sizes passed to Add in order; they may sum to less than 100 ({} is 0, {3,5}
  // is 8), so the expected cipher is of text.substr(0, at). Zero sizes, splits inside a block and
  // whole-block parts (64 then 20) are all covered.
  const std::vector<std::vector<std::size_t>> splits = {
      {}, {0}, {1}, {7}, {8}, {9}, {3, 5}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {13, 0, 21}, {64, 20}, {100}};
  for (const std::vector<std::size_t>& sizes : splits) {
    std::size_t at = 0;
    std::string cipher;
    BlowfishPartsEncryptor encryptor(key);
    ASSERT_TRUE(encryptor.initialized());
    for (std::size_t size : sizes) {
      // Add returns only the cipher bytes that are complete so far; Finish below returns the rest,
      // padding included.
      cipher += encryptor.Add(text.data() + at, size);
      at += size;
    }
    cipher += encryptor.Finish();
    SCOPED_TRACE(at);
    // Compared with the raw (not hex) encryption of the same prefix.
    EXPECT_EQ(cipher, BlowfishEncryptString(text.substr(0, at), key, false));
  }
  // An empty key and a key starting with NUL leave the encryptor uninitialized.
  EXPECT_FALSE(BlowfishPartsEncryptor("").initialized());
  EXPECT_FALSE(BlowfishPartsEncryptor(std::string("\0key", 4)).initialized());
}

TEST(BlowfishTest, RoundTripsBinaryTextsOfManyLengths) {
  const std::string key = "\xE2\x82\xAC-key";
  std::string text;
  // Lengths 0 to 40 cover the empty text, five whole blocks and every remainder in between; the
  // text grows by one byte at the end of each pass.
  for (int length = 0; length <= 40; ++length) {
    const std::string raw = BlowfishEncryptString(text, key, false);
    EXPECT_EQ(raw.size() % 8, 0u);
    EXPECT_EQ(BlowfishDecryptString(raw, key, false), text) << length;
    EXPECT_EQ(BlowfishDecryptString(BlowfishEncryptString(text, key, true), key, true), text);
    text += static_cast<char>(length * 53 + 7);
  }
}

}  // namespace
}  // namespace duvo3
