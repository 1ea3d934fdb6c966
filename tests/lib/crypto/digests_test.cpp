/*
 * Tests MD5 and CRC-32 digests of texts and files. Md5Hex and Crc32Hex take content or, with a
 * second argument of true, a path, and return upper-case hex. Text cases are checked against known
 * values, the Md5 class must give the same digest when asked twice and when fed in any pieces, and
 * file digests must equal text digests around the 1024-byte read chunk. A missing file throws
 * Error with an exact message, and a path that cannot be read as a regular file gives an empty
 * string.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lib/crypto/crc32.h"
#include "lib/base/error.h"
#include "lib/crypto/md5.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;

TEST(DigestsTest, Md5OfTextsMatchesTheReferenceSuite) {
  struct Case {
    std::string text;
    const char* md5;
  } cases[] = {
      {"", "D41D8CD98F00B204E9800998ECF8427E"},
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
      {std::string("a\0b", 3), "70350F6027BCE3713F6B76473084309B"},
  };
  // false means c.text is the content, not a path.
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.text, false), c.md5) << c.text;
}

TEST(DigestsTest, Md5FinishesOnceAndFeedsInAnyPieces) {
  // 200 bytes span several 64-byte MD5 blocks.
  const std::string text(200, 'q');
  Md5 whole;
  whole.Update(text.data(), text.size());
  const std::string expected = whole.HexDigest();
  EXPECT_EQ(whole.HexDigest(), expected);  // a second request gives the same digest
  // Piece sizes straddle 55/56, where the 8-byte length no longer fits in the last block, and
  // 63/64/65, a block boundary.
  for (std::size_t piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u}) {
    Md5 md5;
    // std::min keeps the last, shorter piece inside the text.
    for (std::size_t at = 0; at < text.size(); at += piece) md5.Update(text.data() + at, std::min(piece, text.size() - at));
    EXPECT_EQ(md5.HexDigest(), expected) << piece;
  }
}

TEST(DigestsTest, Crc32OfTexts) {
  struct Case {
    std::string text;
    const char* crc;
  } cases[] = {
      {"123456789", "CBF43926"},
      {"", "0"},
      {"abc3441", "BD22D"},  // leading zero nibbles are dropped
      {"The quick brown fox jumps over the lazy dog", "414FA339"},
      {std::string("\0", 1), "D202EF8D"},
  };
  // CRC hex drops leading zeros: "0" for the empty text and "BD22D" for "abc3441".
  for (const auto& c : cases) EXPECT_EQ(Crc32Hex(c.text, false), c.crc) << c.text;
}

class DigestFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("duvo3-digests-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Make(const std::string& name, const std::string& content) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path dir_;
};

TEST_F(DigestFilesTest, FileDigestsEqualTextDigests) {
  std::string content;
  // i*31 wrapped into char gives a mix of all byte values.
  for (int i = 0; i < 2100; ++i) content += static_cast<char>(i * 31);
  // Around the 1024-byte reading chunk: exactly one chunk, one more byte, several chunks.
  for (std::size_t length : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 2100u}) {
    const std::string part = content.substr(0, length);
    const std::string path = Make("f" + std::to_string(length), part);
    EXPECT_EQ(Md5Hex(path, true), Md5Hex(part, false)) << length;
    EXPECT_EQ(Crc32Hex(path, true), Crc32Hex(part, false)) << length;
  }
  // Backslashes separate folders too.
  std::string windows_style = (dir_ / "f2100").string();
  for (char& c : windows_style)
    if (c == '/') c = '\\';
  // The path with backslashes for slashes must name the same file.
  EXPECT_EQ(Md5Hex(windows_style, true), Md5Hex(content, false));
  EXPECT_EQ(Crc32Hex(windows_style, true), Crc32Hex(content, false));
}

TEST_F(DigestFilesTest, MissingFileThrowsTheExactText) {
  const std::string missing = (dir_ / "nothing here.txt").string();
  // The empty path gives the same message with nothing between "file " and " does".
  for (const std::string& path : {missing, std::string()}) {
    const std::string expected = "The file " + path + " does not exist.";
    try {
      Md5Hex(path, true);
      // Reached only if Md5Hex did not throw.
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), expected);
    }
    try {
      Crc32Hex(path, true);
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_EQ(error.text(), expected);
    }
  }
}

// A path that names no file whose bytes can be read gives no digest at all: the digest of
// nothing would pass for an empty file's. A FIFO is never opened, so no call waits for a writer.
TEST_F(DigestFilesTest, WhatCannotBeReadGivesNoDigest) {
  const std::string fifo = (dir_ / "pipe").string();
  // Creates a named pipe; opening it to read would wait for a writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"a folder", dir_.string()},
      {"a folder with a separator", dir_.string() + "/"},
      {"a FIFO", fifo},
      {"a device", "/dev/zero"},
      {"a file whose reads fail", "/proc/self/mem"},
  };
  // Every case must give "" from both functions, which differs from the digests of an empty file
  // checked below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Md5Hex(c.path, true), "");
    EXPECT_EQ(Crc32Hex(c.path, true), "");
  }
  // An empty file is read whole: it has the digest of nothing.
  const std::string empty = Make("empty", "");
  // An empty file has the MD5 of the empty text and CRC "0".
  EXPECT_EQ(Md5Hex(empty, true), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Crc32Hex(empty, true), "0");
}

}  // namespace
}  // namespace duvo3
