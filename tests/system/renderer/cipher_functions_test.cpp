// The system object's cipher, digest, number and version functions in a bare script context:
// known vectors, cipher texts the foundation reads back, files under the default key.
#include <gtest/gtest.h>

#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "lib/base/temp_folder.h"
#include "lib/crypto/ciphers.h"
#include "lib/script/script_test_context.h"
#include "lib/script/script_value.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

constexpr char kTestKey[] = "duvo3-default-cipher-k24";

class CipherFunctionsTest : public ScriptTest {
 protected:
  void SetUp() override {
    settings_.cipher_key = kTestKey;
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
    jsc_context_set_value(context(), "fx", NewScriptString(context(), dir_.path()).get());
  }

 public:
  std::string Thrown(const std::string& source) { return ThrownInContext(context(), source); }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  TempFolder dir_;
  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

struct Case {
  const char* expression;
  std::string expected;
};

void ExpectAll(CipherFunctionsTest& test, std::initializer_list<Case> cases,
               std::string (CipherFunctionsTest::*run)(const std::string&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ((test.*run)(c.expression), c.expected);
  }
}

// Pages run in another executable than the host program, yet its file gives the host's version.
TEST_F(CipherFunctionsTest, GetAppVersionKnowsTheHostProgram) {
  dir_.Write("host/duvo3", "not a Windows program");
  settings_.exe_folder = dir_ / "host/";
  settings_.program_file_name = "duvo3";
  EXPECT_EQ(Text("duvo.getAppVersion(fx + '/host/duvo3')"), Text("duvo.version"));
  EXPECT_EQ(Text("/^\\d+\\.\\d+\\.\\d+\\.\\d+$/.test(duvo.getAppVersion(fx + '/host/./duvo3'))"), "true");
  EXPECT_EQ(Text("duvo.getAppVersion(fx + '/host')"), "");
}

TEST_F(CipherFunctionsTest, DigestsGuidsAndNumbers) {
  dir_.Write("abc.txt", "abc");
  ExpectAll(*this, {
      {"duvo.md5('abc')", "900150983CD24FB0D6963F7D28E17F72"},
      {"duvo.md5('abc', false)", "900150983CD24FB0D6963F7D28E17F72"},
      {"duvo.md5(fx + '/abc.txt', true)", "900150983CD24FB0D6963F7D28E17F72"},
      {"duvo.md5('')", "D41D8CD98F00B204E9800998ECF8427E"},
      // A non-text first argument hashes the empty text.
      {"duvo.md5(5)", "D41D8CD98F00B204E9800998ECF8427E"},
      {"duvo.crc32('123456789')", "CBF43926"},
      {"duvo.crc32('123456789', false)", "CBF43926"},
      {"duvo.crc32(fx + '/abc.txt', true)", "352441C2"},
      // No leading zeros: crc32("a") is 0xE8B7BE43, crc32 of "ab" is 0x9E83486D, of "" is 0.
      {"duvo.crc32('')", "0"},
      {"/^[0-9A-Fa-f]{32}$/.test(duvo.createGuid())", "true"},
      {"duvo.createGuid() != duvo.createGuid()", "true"},
      {"duvo.createGuid(1, 'x').length", "32"},
      {"duvo.tenToSixteen('255')", "FF"},
      {"duvo.tenToSixteen('256')", "0100"},
      {"duvo.tenToSixteen('4096')", "1000"},
      {"duvo.tenToSixteen('65535')", "FFFF"},
      {"duvo.tenToSixteen('0')", "00"},
      {"duvo.tenToSixteen('18446744073709551616')", "010000000000000000"},
      {"duvo.sixteenToTen('FF')", "255"},
      {"duvo.sixteenToTen('ff')", "255"},
      {"duvo.sixteenToTen('0100')", "256"},
      {"duvo.sixteenToTen('010000000000000000')", "18446744073709551616"},
      // Digits outside the base give the empty text, not an exception.
      {"duvo.tenToSixteen('12a')", ""},
      {"duvo.sixteenToTen('0x1G')", ""},
      {"duvo.getAppVersion(fx + '/abc.txt')", ""},
      {"duvo.getAppVersion(fx + '/missing')", ""},
      // A folder has no bytes to digest: no digest, not the one of nothing.
      {"duvo.md5(fx, true)", ""},
      {"duvo.crc32(fx + '/', true)", ""},
  }, &CipherFunctionsTest::Text);
  ExpectAll(*this, {
      {"duvo.md5(fx + '/missing', true)", "The file " + dir_ / "missing" + " does not exist."},
      {"duvo.crc32('', true)", "The file  does not exist."},
      {"duvo.md5('abc', 1)", kParamsInvalid},
      {"duvo.tenToSixteen(255)", kParamsInvalid},
      {"duvo.sixteenToTen()", std::string(kParamCountMustBe) + "1."},
  }, &CipherFunctionsTest::Thrown);
}

// Cipher texts are those of independent implementations (the foundation's vector files).
TEST_F(CipherFunctionsTest, TextCiphersMatchKnownVectors) {
  ExpectAll(*this, {
      {"duvo.bfEncrypt('12345678', 'abc')", "5F16D854F8F12CF5C3104FC0208ED9D8"},
      {"duvo.bfEncrypt(12345678, 'abc')", "5F16D854F8F12CF5C3104FC0208ED9D8"},
      {"duvo.bfEncrypt('12345678', 'abc', true)", "5F16D854F8F12CF5C3104FC0208ED9D8"},
      {"duvo.bfEncrypt('Hello, world!', 'k', false, 'more')", "1C6985E39D2715017E1EF567A3C9D580"},
      {"duvo.aesEncrypt('12345678', 'abc')", "834E49D95F82BFF827EFC48780736E20"},
      {"duvo.aesEncrypt('Hello, world!', 'duvo3-default-cipher-k24')",
       "1B606A67D36126702D92D8B35F4DCB1CE66E7E985C2BFD9D"},
      // Lower-case cipher text is accepted.
      {"duvo.bfDecrypt('5f16d854f8f12cf5c3104fc0208ed9d8', 'abc')", "12345678"},
      {"duvo.aesDecrypt('834e49d95f82bff827efc48780736e20', 'abc', true)", "12345678"},
      {"duvo.bfDecrypt('1C6985E39D2715017E1EF567A3C9D580', 'k', 1, 2)", "Hello, world!"},
      // Values that are not texts: numbers as written by a stream, booleans as words, others empty.
      {"duvo.bfEncrypt(5, 'k') == duvo.bfEncrypt('5', 'k')", "true"},
      {"duvo.bfEncrypt(0.1, 'k') == duvo.bfEncrypt('0.1', 'k')", "true"},
      {"duvo.bfEncrypt(1e20, 'k') == duvo.bfEncrypt('1e+20', 'k')", "true"},
      {"duvo.bfEncrypt(2/3, 'k') == duvo.bfEncrypt('0.666667', 'k')", "true"},
      {"duvo.aesEncrypt(true, 'k') == duvo.aesEncrypt('true', 'k')", "true"},
      {"duvo.bfEncrypt(null, 'k') == duvo.bfEncrypt('', 'k')", "true"},
      {"duvo.bfDecrypt(duvo.bfEncrypt({}, 'k'), 'k')", ""},
      {"duvo.aesDecrypt(duvo.aesEncrypt('\xC3\xA4 \xE2\x82\xAC', 'k', true), 'k', true)", "\xC3\xA4 \xE2\x82\xAC"},
      {"duvo.bfDecrypt(duvo.bfEncrypt('\xC3\xA4', 'k'), 'k')", "\xC3\xA4"},
      // Bad input gives the empty text: an empty key, a cipher text of the wrong length.
      {"duvo.bfEncrypt('abc', '')", ""},
      {"duvo.bfDecrypt('ABCD', 'k')", ""},
      {"duvo.aesDecrypt('834E49D95F82BFF8', 'abc')", ""},
  }, &CipherFunctionsTest::Text);
  EXPECT_EQ(Thrown("duvo.aesEncrypt()"), std::string(kParamCountNotLess) + "1.");
  EXPECT_EQ(Thrown("duvo.aesEncrypt('a')"), kParamsInvalid);
}

// File ciphers use the default key: what the page writes the foundation reads, and back.
TEST_F(CipherFunctionsTest, FileCiphersUseTheDefaultKey) {
  dir_.Write("plain.txt", "Hello, world!");
  ASSERT_TRUE(BlowfishEncryptFile(kTestKey, dir_ / "plain.txt", dir_ / "made.bf", true));
  ASSERT_TRUE(AesEncryptFile(kTestKey, dir_ / "plain.txt", dir_ / "made.aes"));
  ExpectAll(*this, {
      {"duvo.bfEncryptFile(fx + '/plain.txt', fx + '/hex.bf', true)", "true"},
      {"duvo.readFile(fx + '/hex.bf')", "B020F61449C561CE35B4320DCA2439D1"},
      {"duvo.bfEncryptFile(fx + '/plain.txt', fx + '/raw.bf')", "true"},
      {"duvo.bfDecryptFile(fx + '/raw.bf')", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/raw.bf', false)", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/hex.bf', true)", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/made.bf', true)", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/raw.bf', fx + '/out1.txt')", "true"},
      {"duvo.readFile(fx + '/out1.txt')", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/made.bf', fx + '/out2.txt', true)", "true"},
      {"duvo.readFile(fx + '/out2.txt')", "Hello, world!"},
      {"duvo.bfDecryptFile(fx + '/plain.txt', fx + '/out3.txt')", "false"},
      {"duvo.bfEncryptFile(fx + '/missing', fx + '/x.bf')", "false"},
      {"duvo.aesEncryptFile(fx + '/plain.txt', fx + '/page.aes')", "true"},
      {"duvo.aesDecryptFile(fx + '/made.aes', fx + '/out4.txt')", "true"},
      {"duvo.readFile(fx + '/out4.txt')", "Hello, world!"},
      {"duvo.aesDecryptFile(fx + '/page.aes', 5)", "false"},
  }, &CipherFunctionsTest::Text);
  EXPECT_EQ(BlowfishDecryptFileToString(kTestKey, dir_ / "raw.bf", false), "Hello, world!");
  EXPECT_TRUE(AesDecryptFile(kTestKey, dir_ / "page.aes", dir_ / "back.txt"));
  EXPECT_EQ(ReadFileText(dir_ / "back.txt"), "Hello, world!");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out3.txt"));

  // Another default key does not open what the first one made.
  settings_.cipher_key = "another key";
  EXPECT_EQ(Text("duvo.bfDecryptFile(fx + '/raw.bf') == 'Hello, world!'"), "false");
}

}  // namespace
}  // namespace duvo3::testing
