// Rijndael with 128-, 192- and 256-bit keys and blocks, in CBC mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "lib/base/error.h"

namespace duvo3 {

// The texts of the cipher's own checks. The text functions turn every one of them into a
// failed result; they never reach a script.
inline constexpr const char* kRijndaelEmptyKey = "Empty key";
inline constexpr const char* kRijndaelIncorrectKeyLength = "Incorrect key length";
inline constexpr const char* kRijndaelNotInitialized = "Object not Initialized";
inline constexpr const char* kRijndaelNotBlockMultiple = "Data not multiple of Block Size";

class RijndaelError : public Error {
 public:
  using Error::Error;
};

class Rijndael {
 public:
  static constexpr std::size_t kMaxBlockSize = 32;
  static constexpr int kMaxRounds = 14;

  Rijndael() = default;
  virtual ~Rijndael() = default;

  // Key and block lengths are each 16, 24 or 32 bytes; `key` holds at least `key_length` bytes
  // and `chain` (the initial vector) at least `block_length` bytes, or is null for zeros.
  // Throws RijndaelError.
  void MakeKey(const char* key, const char* chain, std::size_t key_length, std::size_t block_length);

  // In place, CBC from the initial vector. The length must be a non-zero multiple of the block.
  // Throws RijndaelError.
  void EncryptCbc(std::string& data);
  void DecryptCbc(std::string& data);

  void EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  std::size_t block_length() const { return block_length_; }
  int rounds() const { return rounds_; }

 private:
  void CheckData(const std::string& data) const;

  bool initialized_ = false;
  std::size_t key_length_ = 0;
  std::size_t block_length_ = 0;
  int rounds_ = 0;
  // Round keys as bytes, one block per round: (rounds + 1) * block length of them. Decryption
  // walks them backwards.
  std::array<std::uint8_t, (kMaxRounds + 1) * kMaxBlockSize> round_keys_{};
  std::array<std::uint8_t, kMaxBlockSize> iv_{};
  std::array<std::uint8_t, kMaxBlockSize> chain_{};
};

}  // namespace duvo3
