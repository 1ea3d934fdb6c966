/*
 * Implements Rijndael with key and block lengths of 16, 24 or 32 bytes, and CBC over whole
 * strings. The S-box, its inverse and the inverse MixColumns products are computed at compile time
 * from GF(2^8) arithmetic. MakeKey must run first: it checks the lengths, sets the round count and
 * the initial vector, and expands the key into round_keys_, and only then marks the object
 * initialized. The CBC calls check that state and the data length, then run each block through
 * EncryptBlock or DecryptBlock.
 */
#include "lib/crypto/rijndael.h"

#include <cstring>

namespace duvo3 {
namespace {

// Multiplies by 2 in GF(2^8): shift left, and reduce by 0x1B when the top bit falls out, so 0x80
// gives 0x1B.
constexpr std::uint8_t XTime(std::uint8_t x) {
  return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add product: for each set bit of b, from the lowest up, xors in a times the matching
// power of 2. Multiply(a, 9), for example, xors a with XTime applied to a three times.
constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t result = 0;
  while (b) {
    if (b & 1) result ^= a;
    a = XTime(a);
    b >>= 1;
  }
  return result;
}

// The S-box is derived rather than typed in: the multiplicative inverse in GF(2^8) (through
// powers of the generator 3) followed by the affine map, which yields the published table.
constexpr std::array<std::uint8_t, 256> MakeSbox() {
  // power[i] is 3^i and log inverts it. Powers of 3 reach all 255 non-zero bytes, so every log
  // entry except log[0] is filled.
  std::array<std::uint8_t, 256> power{};
  std::array<std::uint8_t, 256> log{};
  std::uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    log[x] = static_cast<std::uint8_t>(i);
    x = static_cast<std::uint8_t>(x ^ XTime(x));  // x * 3
  }
  std::array<std::uint8_t, 256> box{};
  for (int v = 0; v < 256; ++v) {
    // The inverse of v is 3^(255 - log v); for v = 1 this is power[0] = 1. 0 has no inverse and
    // stays 0, which is why kSbox[0] is 0x63 alone.
    std::uint8_t s = v == 0 ? 0 : power[(255 - log[v]) % 255];
    std::uint8_t result = 0x63;
    // Xors s rotated left by 0 to 4 bits, which is the affine map.
    for (int i = 0; i < 5; ++i) {
      result ^= s;
      s = static_cast<std::uint8_t>((s << 1) | (s >> 7));
    }
    box[v] = result;
  }
  return box;
}

constexpr std::array<std::uint8_t, 256> MakeInverse(const std::array<std::uint8_t, 256>& box) {
  std::array<std::uint8_t, 256> inverse{};
  for (int i = 0; i < 256; ++i) inverse[box[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}

constexpr std::array<std::uint8_t, 256> MakeProducts(std::uint8_t factor) {
  std::array<std::uint8_t, 256> products{};
  for (int i = 0; i < 256; ++i) products[i] = Multiply(static_cast<std::uint8_t>(i), factor);
  return products;
}

constexpr std::array<std::uint8_t, 256> kSbox = MakeSbox();
constexpr std::array<std::uint8_t, 256> kInverseSbox = MakeInverse(kSbox);
static_assert(kSbox[0x00] == 0x63 && kSbox[0x53] == 0xED && kSbox[0xFF] == 0x16);
// Products used by the inverse MixColumns.
constexpr std::array<std::uint8_t, 256> kTimes9 = MakeProducts(9);
constexpr std::array<std::uint8_t, 256> kTimes11 = MakeProducts(11);
constexpr std::array<std::uint8_t, 256> kTimes13 = MakeProducts(13);
constexpr std::array<std::uint8_t, 256> kTimes14 = MakeProducts(14);

// Row shifts by block length in 32-bit columns: 4 and 6 columns shift rows by 1, 2, 3;
// 8 columns by 1, 3, 4.
int RowShift(std::size_t columns, int row) {
  static constexpr int kShort[4] = {0, 1, 2, 3};
  static constexpr int kLong[4] = {0, 1, 3, 4};
  return columns == 8 ? kLong[row] : kShort[row];
}

bool ValidLength(std::size_t length) { return length == 16 || length == 24 || length == 32; }

}  // namespace

void Rijndael::MakeKey(const char* key, const char* chain, std::size_t key_length,
                       std::size_t block_length) {
  // Both checks run before any member changes, so a throw leaves an earlier schedule untouched.
  if (key == nullptr || key_length == 0) throw RijndaelError(kRijndaelEmptyKey);
  if (!ValidLength(key_length) || !ValidLength(block_length))
    throw RijndaelError(kRijndaelIncorrectKeyLength);

  key_length_ = key_length;
  block_length_ = block_length;
  const std::size_t key_words = key_length / 4;
  const std::size_t block_words = block_length / 4;
  // The round count is the larger of key and block words, plus 6. 16/16 gives 10, a 24-byte key
  // with a 16-byte block gives 12, and any 32-byte length gives 14, which kMaxRounds bounds.
  rounds_ = static_cast<int>((key_words > block_words ? key_words : block_words) + 6);

  iv_.fill(0);
  if (chain != nullptr) std::memcpy(iv_.data(), chain, block_length);
  chain_ = iv_;

  // Standard key expansion over 32-bit words kept as 4 bytes each.
  const std::size_t total_words = block_words * static_cast<std::size_t>(rounds_ + 1);
  // One block of words per round plus the initial one: a 16-byte key and block give 44 words (176
  // bytes), and 32 with 32 give 120 words, filling all 480 bytes of the array.
  std::uint8_t* w = round_keys_.data();
  std::memcpy(w, key, key_length);
  std::uint8_t round_constant = 0x01;
  for (std::size_t i = key_words; i < total_words; ++i) {
    std::uint8_t temp[4];
    std::memcpy(temp, w + (i - 1) * 4, 4);
    // At each key-length boundary the previous word is rotated one byte and substituted, and the
    // round constant goes into its first byte. The constant is doubled in GF(2^8) after each use.
    if (i % key_words == 0) {
      const std::uint8_t first = temp[0];
      temp[0] = static_cast<std::uint8_t>(kSbox[temp[1]] ^ round_constant);
      temp[1] = kSbox[temp[2]];
      temp[2] = kSbox[temp[3]];
      temp[3] = kSbox[first];
      round_constant = XTime(round_constant);
    } else if (key_words > 6 && i % key_words == 4) {
      // Only 32-byte keys (8 words) also substitute the word halfway through each group.
      for (auto& b : temp) b = kSbox[b];
    }
    for (int b = 0; b < 4; ++b) w[i * 4 + b] = static_cast<std::uint8_t>(w[(i - key_words) * 4 + b] ^ temp[b]);
  }
  initialized_ = true;
}

// The state is kept as the block's bytes: column c, row r is byte 4c + r.
void Rijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  const std::size_t n = block_length_;
  const std::size_t columns = n / 4;
  std::uint8_t state[kMaxBlockSize];
  std::uint8_t temp[kMaxBlockSize];
  for (std::size_t i = 0; i < n; ++i) state[i] = in[i] ^ round_keys_[i];
  for (int round = 1; round <= rounds_; ++round) {
    // SubBytes and ShiftRows together.
    for (std::size_t c = 0; c < columns; ++c)
      for (int r = 0; r < 4; ++r)
        temp[4 * c + r] = kSbox[state[4 * ((c + RowShift(columns, r)) % columns) + r]];
    if (round != rounds_) {
      for (std::size_t c = 0; c < columns; ++c) {
        const std::uint8_t* a = temp + 4 * c;
        std::uint8_t* s = state + 4 * c;
        const std::uint8_t all = a[0] ^ a[1] ^ a[2] ^ a[3];
        // a0 ^ all leaves a1^a2^a3, and XTime(a0^a1) adds 2a0^2a1, giving 2a0 ^ 3a1 ^ a2 ^ a3, the
        // MixColumns row.
        s[0] = static_cast<std::uint8_t>(a[0] ^ all ^ XTime(a[0] ^ a[1]));
        s[1] = static_cast<std::uint8_t>(a[1] ^ all ^ XTime(a[1] ^ a[2]));
        s[2] = static_cast<std::uint8_t>(a[2] ^ all ^ XTime(a[2] ^ a[3]));
        s[3] = static_cast<std::uint8_t>(a[3] ^ all ^ XTime(a[3] ^ a[0]));
      }
    } else {
      std::memcpy(state, temp, n);
    }
    const std::uint8_t* key = round_keys_.data() + static_cast<std::size_t>(round) * n;
    for (std::size_t i = 0; i < n; ++i) state[i] ^= key[i];
  }
  std::memcpy(out, state, n);
}

void Rijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  const std::size_t n = block_length_;
  const std::size_t columns = n / 4;
  std::uint8_t state[kMaxBlockSize];
  std::uint8_t temp[kMaxBlockSize];
  // Decryption starts from the last round key and walks the schedule back to round 0.
  const std::uint8_t* last = round_keys_.data() + static_cast<std::size_t>(rounds_) * n;
  for (std::size_t i = 0; i < n; ++i) state[i] = in[i] ^ last[i];
  for (int round = rounds_ - 1; round >= 0; --round) {
    // Inverse ShiftRows and inverse SubBytes together.
    for (std::size_t c = 0; c < columns; ++c)
      for (int r = 0; r < 4; ++r)
        temp[4 * ((c + RowShift(columns, r)) % columns) + r] = kInverseSbox[state[4 * c + r]];
    const std::uint8_t* key = round_keys_.data() + static_cast<std::size_t>(round) * n;
    // The round key is added before the inverse MixColumns, as in the straight inverse cipher, so
    // the schedule needs no transformation.
    for (std::size_t i = 0; i < n; ++i) temp[i] ^= key[i];
    if (round != 0) {
      for (std::size_t c = 0; c < columns; ++c) {
        const std::uint8_t* a = temp + 4 * c;
        std::uint8_t* s = state + 4 * c;
        s[0] = kTimes14[a[0]] ^ kTimes11[a[1]] ^ kTimes13[a[2]] ^ kTimes9[a[3]];
        s[1] = kTimes9[a[0]] ^ kTimes14[a[1]] ^ kTimes11[a[2]] ^ kTimes13[a[3]];
        s[2] = kTimes13[a[0]] ^ kTimes9[a[1]] ^ kTimes14[a[2]] ^ kTimes11[a[3]];
        s[3] = kTimes11[a[0]] ^ kTimes13[a[1]] ^ kTimes9[a[2]] ^ kTimes14[a[3]];
      }
    } else {
      std::memcpy(state, temp, n);
    }
  }
  std::memcpy(out, state, n);
}

void Rijndael::CheckData(const std::string& data) const {
  if (!initialized_) throw RijndaelError(kRijndaelNotInitialized);
  // Empty data fails as well as a partial block; 33 bytes with 16-byte blocks throws.
  if (data.empty() || data.size() % block_length_ != 0) throw RijndaelError(kRijndaelNotBlockMultiple);
}

void Rijndael::EncryptCbc(std::string& data) {
  CheckData(data);
  // Each call restarts from the initial vector, so separate calls never continue one another's
  // chain.
  chain_ = iv_;
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  for (std::size_t at = 0; at < data.size(); at += block_length_) {
    for (std::size_t i = 0; i < block_length_; ++i) bytes[at + i] ^= chain_[i];
    EncryptBlock(bytes + at, bytes + at);
    std::memcpy(chain_.data(), bytes + at, block_length_);
  }
}

void Rijndael::DecryptCbc(std::string& data) {
  CheckData(data);
  chain_ = iv_;
  auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
  std::uint8_t cipher[kMaxBlockSize];
  for (std::size_t at = 0; at < data.size(); at += block_length_) {
    // The cipher block is saved because decryption overwrites it in place, and the next block
    // needs it as its chain value.
    std::memcpy(cipher, bytes + at, block_length_);
    DecryptBlock(bytes + at, bytes + at);
    for (std::size_t i = 0; i < block_length_; ++i) bytes[at + i] ^= chain_[i];
    std::memcpy(chain_.data(), cipher, block_length_);
  }
}

}  // namespace duvo3

