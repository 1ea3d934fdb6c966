// MD5 (RFC 1321) and the digest texts of texts and files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace duvo3 {

// Thrown (as a std::string) by the file forms of Md5Hex and Crc32Hex: prefix + path + suffix.
inline constexpr const char* kMissingFilePrefix = "The file ";
inline constexpr const char* kMissingFileSuffix = " does not exist.";

class Md5 {
 public:
  Md5() = default;

  void Update(const void* data, std::size_t length);
  // Pads and finishes once; later calls return the same digest.
  const std::array<std::uint8_t, 16>& Digest();
  // 32 lower-case hexadecimal digits of Digest().
  std::string HexDigest();

 private:
  void Transform(const std::uint8_t block[64]);

  std::array<std::uint32_t, 4> state_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
  std::array<std::uint32_t, 2> bit_count_{};  // low word, high word
  std::array<std::uint8_t, 64> buffer_{};
  std::array<std::uint8_t, 16> digest_{};
  bool finished_ = false;
};

// 32 upper-case hexadecimal digits: the MD5 of the text's bytes, or with `is_file` of the bytes
// of the file the text names. A missing file (or an empty path) throws the std::string
// "The file " + path + " does not exist."; a path that names no regular file that can be read
// whole (a folder, a FIFO, a device, a file this user may not read) gives "", which no digest is.
std::string Md5Hex(const std::string& text_or_path, bool is_file);

}  // namespace duvo3
