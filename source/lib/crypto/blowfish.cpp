/*
 * Blowfish on big-endian 32-bit halves: the constructor fills the P entries and four S-boxes from
 * kPiWords, mixes in the key and re-derives every entry by encryption. The CBC methods then chain
 * blocks through chain_, which EncryptCbc and DecryptCbc restart from iv_.
 */
#include "lib/crypto/blowfish.h"

#include <cstring>

namespace duvo3 {
namespace {

#include "lib/crypto/blowfish_pi_words.inc"

std::uint32_t ReadBigEndian(const char* p) {
  // Going through unsigned char keeps bytes from 0x80 up from sign-extending into the high bits.
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

void WriteBigEndian(std::uint32_t v, char* p) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
}

}  // namespace

Blowfish::Blowfish(const std::string& key) {
  // The key ends at its first NUL, as it did when keys were C strings.
  std::size_t length = std::strlen(key.c_str());
  if (length > kMaxKeyLength) length = kMaxKeyLength;
  // An empty key returns here, leaving initialized_ false and the tables zero.
  if (length == 0) return;
  std::memcpy(key_.data(), key.data(), length);

  for (std::size_t i = 0; i < p_.size(); ++i) p_[i] = kPiWords[i];
  for (std::size_t box = 0; box < 4; ++box)
    for (std::size_t i = 0; i < 256; ++i) s_[box][i] = kPiWords[p_.size() + box * 256 + i];

  std::size_t k = 0;
  for (auto& entry : p_) {
    std::uint32_t word = 0;
    for (int n = 0; n < 4; ++n) {
      // Key bytes repeat cyclically, so key "abc" gives the bytes "abca" for the first word and
      // "bcab" for the second.
      word = (word << 8) | key_[k];
      k = (k + 1) % length;
    }
    entry ^= word;
  }

  std::uint32_t left = 0, right = 0;
  // A zero block is encrypted repeatedly, each output replacing the next two entries, P first and
  // then the S-boxes: 9 + 512 encryptions, each using the tables as changed so far.
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    EncryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
  initialized_ = true;
}

std::uint32_t Blowfish::F(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::EncryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < 16; ++i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[16];
  l ^= p_[17];
  left = l;
  right = r;
}

void Blowfish::DecryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  // The same network with the P entries taken in reverse order, which undoes EncryptBlock.
  for (int i = 17; i > 1; --i) {
    l ^= p_[i];
    r ^= F(l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= p_[1];
  l ^= p_[0];
  left = l;
  right = r;
}

void Blowfish::ResetChain() { chain_ = iv_; }

void Blowfish::EncryptCbc(std::string& data) {
  ResetChain();
  ContinueEncryptCbc(data);
}

void Blowfish::ContinueEncryptCbc(std::string& data) {
  if (!initialized_) return;
  // Only whole 8-byte blocks are processed; trailing bytes stay as they are.
  for (std::size_t at = 0; at + kBlockSize <= data.size(); at += kBlockSize) {
    char* block = data.data() + at;
    std::uint32_t left = ReadBigEndian(block) ^ chain_[0];
    std::uint32_t right = ReadBigEndian(block + 4) ^ chain_[1];
    EncryptBlock(left, right);
    WriteBigEndian(left, block);
    WriteBigEndian(right, block + 4);
    chain_ = {left, right};
  }
}

void Blowfish::DecryptCbc(std::string& data) {
  if (!initialized_) return;
  ResetChain();
  for (std::size_t at = 0; at + kBlockSize <= data.size(); at += kBlockSize) {
    char* block = data.data() + at;
    const std::uint32_t cipher_left = ReadBigEndian(block);
    const std::uint32_t cipher_right = ReadBigEndian(block + 4);
    std::uint32_t left = cipher_left, right = cipher_right;
    DecryptBlock(left, right);
    WriteBigEndian(left ^ chain_[0], block);
    WriteBigEndian(right ^ chain_[1], block + 4);
    // The chain takes the ciphertext read before the block was overwritten.
    chain_ = {cipher_left, cipher_right};
  }
}

}  // namespace duvo3
