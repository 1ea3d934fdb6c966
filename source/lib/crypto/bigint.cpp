/*
 * Converts non-negative integers of any length between hexadecimal and decimal text. A parser
 * first checks every character, then folds the digits in groups into a least-significant-first
 * unit vector, multiplying the whole number by the group's weight and adding the group. Zorv folds
 * hex into base-10^9 units, so printing decimal writes each unit as nine digits; Pelm folds
 * decimal into 32-bit units and prints eight hex digits a unit. Allocation failures become an
 * Error naming the vector call.
 */
#include "lib/crypto/bigint.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "lib/base/error.h"

namespace duvo3::BigInt {
namespace {

// The rows the digit map is built from.
constexpr struct {
  char digit;
  int value;
} kHexDigitRows[22] = {
    {'0', 0},  {'1', 1},  {'2', 2},  {'3', 3},  {'4', 4},  {'5', 5},  {'6', 6},  {'7', 7},
    {'8', 8},  {'9', 9},  {'a', 10}, {'A', 10}, {'b', 11}, {'B', 11}, {'c', 12}, {'C', 12},
    {'d', 13}, {'D', 13}, {'e', 14}, {'E', 14}, {'f', 15}, {'F', 15}};

// The three helpers below turn std::bad_alloc into an Error whose text names the failed vector
// call, with the count for resize and reserve.
[[noreturn]] void ThrowAllocation(const std::string& operation) {
  throw Error(std::string(kAllocationError) + operation);
}

void PushUnit(std::vector<Ulong>& units, Ulong unit) {
  try {
    units.push_back(unit);
  } catch (const std::bad_alloc&) {
    ThrowAllocation("m_units.push_back()");
  }
}

void ResizeUnits(std::vector<Ulong>& units, std::size_t count) {
  try {
    units.resize(count, 0);
  } catch (const std::bad_alloc&) {
    ThrowAllocation("m_units.resize(" + std::to_string(count) + ")");
  }
}

void ReserveUnits(std::vector<Ulong>& units, std::size_t count) {
  try {
    units.reserve(count);
  } catch (const std::bad_alloc&) {
    ThrowAllocation("m_units.reserve(" + std::to_string(count) + ")");
  }
}

// Checks the whole text before anything is converted: its length, then every character.
void CheckDigits(const std::string& text, bool hex) {
  if (text.size() > kMaxDigits)
    throw Error(std::string(kTooLongError) + ": " + std::to_string(text.size()) +
                             " characters, at most " + std::to_string(kMaxDigits));
  const auto& map = HexDigitMap();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int value = map[static_cast<unsigned char>(text[i])];
    // Hex letters map to 10 to 15, so a value above 9 rejects them in decimal text; the error
    // shows the text and the zero-based index and byte of the first bad character.
    if (value < 0 || (!hex && value > 9)) {
      throw Error(std::string(hex ? kNonHexDigitError : kNonDecimalDigitError) + "\n" +
                               kTextLinePrefix + text + "\n" + std::to_string(i) + kCharLineInfix +
                               text[i]);
    }
  }
}

// units := units * factor + addend, in place, for units of the given base. The products stay
// far below 2^64: factor is at most 2^28 for base 10^9 and 10^9 for base 2^32.
void MultiplyAdd(std::vector<Ulong>& units, std::uint64_t base, std::uint64_t factor,
                 std::uint64_t addend) {
  std::uint64_t carry = addend;
  for (Ulong& unit : units) {
    const std::uint64_t value = unit * factor + carry;
    unit = static_cast<Ulong>(value % base);
    carry = value / base;
  }
  // What remains of the carry after the top unit becomes new high units, one per base digit it
  // holds.
  while (carry != 0) {
    PushUnit(units, static_cast<Ulong>(carry % base));
    carry /= base;
  }
}

// Parses digits in groups, so each pass over the number takes in several digits: the value is
// the same as digit-by-digit accumulation, in a fraction of the time.
void Accumulate(std::vector<Ulong>& units, const std::string& text, std::uint64_t unit_base,
                std::uint64_t digit_base, std::size_t group) {
  const auto& map = HexDigitMap();
  std::size_t at = 0;
  while (at < text.size()) {
    // The last group may be shorter, and its factor is then digit_base to its own length:
    // "abcdef12" in groups of 7 ends with "2" and factor 16.
    const std::size_t take = text.size() - at < group ? text.size() - at : group;
    std::uint64_t factor = 1;
    std::uint64_t chunk = 0;
    for (std::size_t i = 0; i < take; ++i) {
      factor *= digit_base;
      // Map values are not rechecked here, so CheckDigits must have run on the text first.
      chunk = chunk * digit_base + static_cast<std::uint64_t>(map[static_cast<unsigned char>(text[at + i])]);
    }
    MultiplyAdd(units, unit_base, factor, chunk);
    at += take;
  }
}

}  // namespace

const std::array<int, 256>& HexDigitMap() {
  // Built once on first use as a function-local static; bytes missing from the rows stay -1.
  static const std::array<int, 256> map = [] {
    std::array<int, 256> m{};
    m.fill(-1);
    for (const auto& row : kHexDigitRows) m[static_cast<unsigned char>(row.digit)] = row.value;
    return m;
  }();
  return map;
}

// ---- Zorv ----

Zorv::Zorv(const std::string& hex) { initViaString(hex); }

Zorv::Zorv(Ulong unit) {
  if (unit >= kBase2) throw Error(kUnitTooBigError + std::to_string(unit));
  PushUnit(m_units, unit);
}

void Zorv::initViaString(const std::string& text) {
  // Starts from the single unit 0, which an empty text leaves as the value.
  PushUnit(m_units, 0);
  if (text.empty()) return;
  CheckDigits(text, true);
  ReserveUnits(m_units, text.size() * 4 / 29 + 2);  // 16^n < 10^(9 * units)
  // Seven hex digits weigh 16^7 = 2^28, below 10^9; "ff" folds as 0 * 256 + 255, giving the units
  // {255}.
  Accumulate(m_units, text, kBase2, 16, 7);
}

Zorv operator+(const Zorv& a, const Zorv& b) {
  std::vector<Ulong> x = a.m_units;
  std::vector<Ulong> y = b.m_units;
  const std::size_t length = x.size() > y.size() ? x.size() : y.size();
  ResizeUnits(x, length);
  ResizeUnits(y, length);
  Zorv sum;
  sum.m_units.clear();
  ReserveUnits(sum.m_units, length + 1);
  Ulong carry = 0;
  for (std::size_t i = 0; i < length; ++i) {
    // Both vectors were widened to one length with zero units; a digit sum is at most 2 * (10^9 -
    // 1) + 1, which fits 32 bits, and subtracting 10^9 leaves the carry.
    Ulong s = x[i] + y[i] + carry;
    if (s > kBase2 - 1) {
      carry = 1;
      s -= kBase2;
    } else {
      carry = 0;
    }
    sum.m_units.push_back(s);
  }
  if (carry) PushUnit(sum.m_units, 1);
  return sum;
}

Zorv Zorv::TimesSixteen() const {
  Zorv result = *this;
  MultiplyAdd(result.m_units, kBase2, 16, 0);
  return result;
}

std::string Zorv::toDecimalText(const std::string& prefix) const {
  std::string out = prefix;
  if (m_units.empty()) return out + "0";
  // The top unit is written unpadded and each lower one as exactly nine digits, so units {5, 1}
  // print "1000000005".
  out += std::to_string(m_units.back());
  char unit[16];
  for (std::size_t i = m_units.size() - 1; i-- > 0;) {
    std::snprintf(unit, sizeof unit, "%09u", static_cast<unsigned>(m_units[i]));
    out += unit;
  }
  return out;
}

// ---- Pelm ----

Pelm::Pelm(const std::string& decimal) { initViaString(decimal); }

Pelm::Pelm(Ulong unit) { PushUnit(m_units, unit); }

void Pelm::initViaString(const std::string& text) {
  PushUnit(m_units, 0);
  if (text.empty()) return;
  CheckDigits(text, false);
  ReserveUnits(m_units, text.size() / 9 + 2);  // 10^n < 2^(32 * units)
  // Nine decimal digits weigh 10^9 < 2^32; "4294967296" folds "429496729" then "6", giving units
  // {0, 1}, which toHexText prints as "100000000".
  Accumulate(m_units, text, std::uint64_t{1} << 32, 10, 9);
  Normalize();
}

void Pelm::Normalize() {
  while (m_units.size() > 1 && m_units.back() == 0) m_units.pop_back();
  if (m_units.empty()) PushUnit(m_units, 0);
}

Pelm& Pelm::operator+=(const Pelm& other) {
  // One spare unit takes the final carry; Normalize removes it again when it stays zero.
  const std::size_t length = (m_units.size() > other.m_units.size() ? m_units.size() : other.m_units.size()) + 1;
  std::vector<Ulong> y = other.m_units;
  ResizeUnits(m_units, length);
  ResizeUnits(y, length);
  Ulong carry = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const Ulong partial = m_units[i] + carry;
    const Ulong sum = partial + y[i];
    // Only one addition can wrap: when partial wraps it is 0, so adding y cannot.
    carry = (partial < carry || sum < partial) ? 1 : 0;
    m_units[i] = sum;
  }
  Normalize();
  return *this;
}

Pelm operator+(const Pelm& a, const Pelm& b) {
  Pelm sum = a;
  sum += b;
  return sum;
}

Pelm operator*(const Pelm& a, const Pelm& b) {
  Pelm result;
  Pelm multiplicand = a;
  Pelm multiplier = b;
  // Shift-and-add, one pass per bit of b, adding a * 2^k whenever bit k is set: 6 * 5 adds 6 and
  // 24.
  while (!multiplier.IsZero()) {
    if (multiplier.m_units[0] & 1) result += multiplicand;
    multiplier >>= 1;
    multiplicand <<= 1;
  }
  result.Normalize();
  return result;
}

Pelm& Pelm::operator<<=(int) {
  // The appended zero units take the bit shifted out of the top; Normalize drops those left zero.
  PushUnit(m_units, 0);
  PushUnit(m_units, 0);
  Ulong carried = 0;
  for (Ulong& unit : m_units) {
    const Ulong top = unit >> 31;
    unit = (unit << 1) | carried;
    carried = top;
  }
  Normalize();
  return *this;
}

Pelm& Pelm::operator>>=(int) {
  PushUnit(m_units, 0);
  Ulong carried = 0;
  // Runs from the top unit down, so each unit's low bit moves into the top of the one below and
  // the lowest bit is dropped.
  for (std::size_t i = m_units.size(); i-- > 0;) {
    const Ulong low = m_units[i] & 1;
    m_units[i] = (m_units[i] >> 1) | (carried << 31);
    carried = low;
  }
  Normalize();
  return *this;
}

bool operator<(const Pelm& a, const Pelm& b) {
  // Both sides are normalised, so more units means a larger value.
  if (a.m_units.size() != b.m_units.size()) return a.m_units.size() < b.m_units.size();
  for (std::size_t i = a.m_units.size(); i-- > 0;)
    if (a.m_units[i] != b.m_units[i]) return a.m_units[i] < b.m_units[i];
  return false;
}

std::string Pelm::toHexText(const std::string& prefix) const {
  std::string out = prefix;
  if (m_units.empty()) return out + "0";
  char unit[16];
  // The top unit without leading zeros, then every lower unit as eight hex digits.
  std::snprintf(unit, sizeof unit, "%x", static_cast<unsigned>(m_units.back()));
  out += unit;
  for (std::size_t i = m_units.size() - 1; i-- > 0;) {
    std::snprintf(unit, sizeof unit, "%08x", static_cast<unsigned>(m_units[i]));
    out += unit;
  }
  return out;
}

}  // namespace duvo3::BigInt
