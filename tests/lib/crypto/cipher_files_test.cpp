/*
 * Tests the file forms of the Blowfish and AES functions against their string forms. A fixture
 * gives each test its own temporary folder, named by process id and test name and removed before
 * and after, with helpers that write and read files as binary. The tests check raw and hex round
 * trips, encryption and decryption with the same path as source and target, that refused keys,
 * empty paths, empty or missing sources return false without touching an existing target, that a
 * failed decryption in place keeps the file, and that a target that cannot be written returns
 * false.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;

class CipherFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name make the folder unique per test run; removing it first clears
    // anything left by an earlier run with the same pid.
    dir_ = fs::temp_directory_path() /
           ("duvo3-cipher-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    // Binary mode keeps the NUL and 0xFF bytes; the temporary stream is flushed and closed at the
    // end of the statement.
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives "".
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  // The explicit length 27 keeps the NUL and what follows it: 13 JSON bytes, the NUL, 0xFF and the
  // 12 bytes of " binary tail".
  const std::string plain_ = std::string("{\"id\":\"demo\"}\0\xFF binary tail", 27);
};

TEST_F(CipherFilesTest, BlowfishFilesRoundTripRawAndHex) {
  Write("plain", plain_);
  for (bool hex : {false, true}) {
    // The written file must be byte for byte the string function's result for the same hex flag.
    ASSERT_TRUE(BlowfishEncryptFile("key", Path("plain"), Path("enc"), hex));
    EXPECT_EQ(Read("enc"), BlowfishEncryptString(plain_, "key", hex));
    EXPECT_EQ(BlowfishDecryptFileToString("key", Path("enc"), hex), plain_);
    ASSERT_TRUE(BlowfishDecryptFile("key", Path("enc"), Path("dec"), hex));
    EXPECT_EQ(Read("dec"), plain_);
  }
}

TEST_F(CipherFilesTest, AesFilesRoundTripInPlace) {
  Write("file", plain_);
  // This key is exactly 24 characters.
  const std::string key = "a 24 byte key for blocks";
  // Source and target are the same path, so the file is replaced by its own cipher.
  ASSERT_TRUE(AesEncryptFile(key, Path("file"), Path("file")));
  EXPECT_EQ(Read("file"), AesEncryptString(plain_, key, false));
  ASSERT_TRUE(AesDecryptFile(key, Path("file"), Path("file")));
  EXPECT_EQ(Read("file"), plain_);
}

TEST_F(CipherFilesTest, RefusedInputsReturnFalseAndLeaveTheTargetAlone) {
  Write("plain", plain_);
  Write("empty", "");
  Write("target", "precious");
  const std::string missing = Path("missing");
  const std::string p = Path("plain"), t = Path("target"), e = Path("empty");
  // Refused here: empty key, key starting with NUL, empty source or target path, an empty source
  // file and a missing one; the target is only checked after all calls, so any single write would
  // show.
  EXPECT_FALSE(BlowfishEncryptFile("", p, t, false));
  EXPECT_FALSE(BlowfishEncryptFile(std::string("\0k", 2), p, t, false));
  EXPECT_FALSE(BlowfishEncryptFile("key", "", t, false));
  EXPECT_FALSE(BlowfishEncryptFile("key", p, "", false));
  EXPECT_FALSE(BlowfishEncryptFile("key", e, t, false));
  EXPECT_FALSE(BlowfishEncryptFile("key", missing, t, false));
  EXPECT_FALSE(BlowfishDecryptFile("", p, t, false));
  EXPECT_FALSE(BlowfishDecryptFile("key", e, t, false));
  EXPECT_FALSE(BlowfishDecryptFile("key", p, "", false));
  EXPECT_FALSE(AesEncryptFile("key", e, t));
  EXPECT_FALSE(AesEncryptFile("", p, t));
  EXPECT_FALSE(AesDecryptFile("key", missing, t));
  EXPECT_FALSE(AesDecryptFile("key", p, ""));
  // After every refusal the target still holds its first content.
  EXPECT_EQ(Read("target"), "precious");
  // The to-string form reports failure as "".
  EXPECT_EQ(BlowfishDecryptFileToString("", p, false), "");
  EXPECT_EQ(BlowfishDecryptFileToString("key", e, false), "");
  EXPECT_EQ(BlowfishDecryptFileToString("key", missing, false), "");
}

// Decrypting a file onto itself with a key that does not fit it must not destroy the file.
TEST_F(CipherFilesTest, FailedDecryptionInPlaceKeepsTheFile) {
  const std::string aes_cipher = AesEncryptString(plain_, "a 24 byte key for blocks", false);  // 48 bytes
  ASSERT_EQ(aes_cipher.size(), 48u);
  Write("aes", aes_cipher);
  EXPECT_FALSE(AesDecryptFile("", Path("aes"), Path("aes")));
  // This key is 32 characters, not the 24 used to encrypt, so decryption fails and must not
  // overwrite the file.
  EXPECT_FALSE(AesDecryptFile("a 32 byte key for the long block", Path("aes"), Path("aes")));
  EXPECT_EQ(Read("aes"), aes_cipher);

  // 21 bytes is not a whole number of raw blocks, and 21 characters is an odd hex length, so both
  // forms fail.
  Write("notcipher", "plain text of 21 byte");
  EXPECT_FALSE(BlowfishDecryptFile("key", Path("notcipher"), Path("notcipher"), false));
  EXPECT_FALSE(BlowfishDecryptFile("key", Path("notcipher"), Path("notcipher"), true));
  EXPECT_EQ(Read("notcipher"), "plain text of 21 byte");

  // A block that decrypts to nothing (here: an encrypted empty text) does not empty the target.
  const std::string nothing = BlowfishEncryptString("", "key", false);
  Write("nothing", nothing);
  // Decrypting to an empty text counts as failure and the file keeps its cipher bytes.
  EXPECT_FALSE(BlowfishDecryptFile("key", Path("nothing"), Path("nothing"), false));
  EXPECT_EQ(Read("nothing"), nothing);
  Write("aes-nothing", AesEncryptString("", "key", false));
  Write("target", "precious");
  // The same holds for AES, here with a separate target.
  EXPECT_FALSE(AesDecryptFile("key", Path("aes-nothing"), Path("target")));
  EXPECT_EQ(Read("target"), "precious");
}

TEST_F(CipherFilesTest, UnwritableTargetReturnsFalse) {
  Write("plain", plain_);
  const std::string enc = BlowfishEncryptString(plain_, "key", false);
  Write("enc", enc);
  fs::create_directories(Path("folder"));
  // The folders on this path do not exist; the check at the end shows the functions do not create
  // them.
  const std::string no_folder = Path("no/such/folder/out");
  // The second target is a folder itself, which cannot be written as a file.
  for (const std::string& target : {no_folder, Path("folder")}) {
    EXPECT_FALSE(BlowfishEncryptFile("key", Path("plain"), target, false));
    EXPECT_FALSE(BlowfishDecryptFile("key", Path("enc"), target, false));
    EXPECT_FALSE(AesEncryptFile("key", Path("plain"), target));
  }
  EXPECT_FALSE(fs::exists(no_folder));
}

}  // namespace
}  // namespace duvo3
