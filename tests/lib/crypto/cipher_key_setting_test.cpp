/*
 * Tests the order in which LoadCipherKeySetting picks the cipher key: a non-empty environment
 * variable first, then the first line of the key file in the given folder, then the built-in
 * default. The fixture unsets the variable before and after each test so the process environment
 * does not carry over, and gives a temporary folder for the key file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lib/crypto/cipher_key_setting.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;

class CipherKeySettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(kCipherKeyEnvName);
    dir_ = fs::temp_directory_path() / ("duvo3-key-setting-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    ::unsetenv(kCipherKeyEnvName);
    fs::remove_all(dir_);
  }
  void WriteKeyFile(const std::string& content) const {
    std::ofstream(dir_ / kCipherKeyFileName, std::ios::binary) << content;
  }
  fs::path dir_;
};

TEST_F(CipherKeySettingTest, EnvironmentThenKeyFileThenDefault) {
  // The folder ends with a separator; the call with dir_.string() shows one is added when missing.
  const std::string folder = dir_.string() + "/";
  EXPECT_EQ(LoadCipherKeySetting(folder), kDefaultCipherKeyDefault);
  // The default key has 24 characters.
  EXPECT_EQ(std::string(kDefaultCipherKeyDefault).size(), 24u);

  // Only the first line is taken, with its "\r\n" removed; later lines are ignored.
  WriteKeyFile("file-key-of-24-characters\r\nsecond line\n");
  EXPECT_EQ(LoadCipherKeySetting(folder), "file-key-of-24-characters");
  EXPECT_EQ(LoadCipherKeySetting(dir_.string()), "file-key-of-24-characters");  // no separator

  ::setenv(kCipherKeyEnvName, "env-key-of-24-characters", 1);
  EXPECT_EQ(LoadCipherKeySetting(folder), "env-key-of-24-characters");

  // Empty values count as not set.
  ::setenv(kCipherKeyEnvName, "", 1);
  EXPECT_EQ(LoadCipherKeySetting(folder), "file-key-of-24-characters");
  // An empty first line counts as no key, even though a later line has text.
  WriteKeyFile("\nkey on the second line\n");
  EXPECT_EQ(LoadCipherKeySetting(folder), kDefaultCipherKeyDefault);
  // With an empty folder the default comes back.
  EXPECT_EQ(LoadCipherKeySetting(""), kDefaultCipherKeyDefault);
}

}  // namespace
}  // namespace duvo3
