// Non-negative integers of any length, converted exactly between hexadecimal and decimal text.
//
// Zorv keeps decimal units and is built from hexadecimal text, so it prints decimal; Pelm
// keeps 32-bit units and is built from decimal text, so it prints hexadecimal. Each has only
// the arithmetic its parser needs. Parse failures throw an Error with fixed texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace duvo3::BigInt {

using Ulong = std::uint32_t;

// Zorv units are base 10^9 ("BASE2"): nine decimal digits each.
inline constexpr Ulong kBase2 = 1000000000u;
// The longest text either parser accepts; parsing time grows with the square of the length.
inline constexpr std::size_t kMaxDigits = 100000;

inline constexpr const char* kNonHexDigitError = "std::string contains non-hexadecimal digit";
inline constexpr const char* kNonDecimalDigitError = "std::string contains non-decimal digit";
inline constexpr const char* kTextLinePrefix = "std::string = ";
inline constexpr const char* kCharLineInfix = "-th char = ";
inline constexpr const char* kTooLongError = "std::string has too many digits";
inline constexpr const char* kAllocationError = "Unable to to do ";
inline constexpr const char* kUnitTooBigError = "BigInt::Ulong value too big: ";

// Digit values of "0"-"9", "a"-"f" and "A"-"F"; -1 for every other byte.
const std::array<int, 256>& HexDigitMap();

class Number {
 public:
  virtual ~Number() = default;
  const std::vector<Ulong>& units() const { return m_units; }

 protected:
  // Least significant unit first.
  std::vector<Ulong> m_units;
};

class Zorv : public Number {
 public:
  Zorv() : Zorv(Ulong{0}) {}
  // Hexadecimal digits of either case, nothing else; "" is 0.
  explicit Zorv(const std::string& hex);
  // One unit; throws an Error for a value of 10^9 or more.
  explicit Zorv(Ulong unit);

  friend Zorv operator+(const Zorv& a, const Zorv& b);
  Zorv TimesSixteen() const;
  std::string toDecimalText(const std::string& prefix = std::string()) const;

 private:
  void initViaString(const std::string& text);
};

class Pelm : public Number {
 public:
  Pelm() : Pelm(Ulong{0}) {}
  // Decimal digits, nothing else; "" is 0.
  explicit Pelm(const std::string& decimal);
  explicit Pelm(Ulong unit);

  friend Pelm operator+(const Pelm& a, const Pelm& b);
  Pelm& operator+=(const Pelm& other);
  friend Pelm operator*(const Pelm& a, const Pelm& b);
  Pelm& operator<<=(int one_bit);  // doubles; only a shift by 1 is meaningful
  Pelm& operator>>=(int one_bit);  // halves, rounding down
  friend bool operator<(const Pelm& a, const Pelm& b);
  bool IsZero() const { return m_units.size() == 1 && m_units[0] == 0; }
  std::string toHexText(const std::string& prefix = std::string()) const;

 private:
  void initViaString(const std::string& text);
  void Normalize();
};

}  // namespace duvo3::BigInt
