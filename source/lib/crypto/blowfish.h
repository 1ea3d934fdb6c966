// The Blowfish block cipher in CBC mode with an all-zero initial vector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace duvo3 {

class Blowfish {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMaxKeyLength = 56;

  // Schedules the key: the bytes before its first NUL, at most 56 of them. An empty key leaves
  // the object uninitialised.
  explicit Blowfish(const std::string& key);

  bool initialized() const { return initialized_; }

  // Both work in place on whole blocks (the length must be a multiple of 8) and start from the
  // zero vector; they do nothing on an uninitialised object.
  void EncryptCbc(std::string& data);
  void DecryptCbc(std::string& data);
  // As EncryptCbc, but chained on from the last block the previous call encrypted, so that a
  // text encrypted in parts gives the bytes it gives whole.
  void ContinueEncryptCbc(std::string& data);

  // One block as two big-endian halves.
  void EncryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void DecryptBlock(std::uint32_t& left, std::uint32_t& right) const;

 private:
  std::uint32_t F(std::uint32_t x) const;
  void ResetChain();

  bool initialized_ = false;
  std::array<std::uint32_t, 2> iv_{};
  std::array<std::uint32_t, 2> chain_{};
  std::array<std::uint32_t, 18> p_{};
  std::array<std::array<std::uint32_t, 256>, 4> s_{};
  std::array<std::uint8_t, kMaxKeyLength> key_{};
};

}  // namespace duvo3
