/*
 * Tests big-number conversion between hexadecimal and decimal text through two classes: Zorv is
 * built from hex text and prints decimal, and Pelm is built from decimal text and prints hex.
 * Tables of cases check empty input, leading zeros, letter case and values around carries, and a
 * long number is sent through both classes and back. Rejected characters are checked by the exact
 * text of the thrown std::runtime_error, which names the character and its zero-based index. The
 * digit limit BigInt::kMaxDigits is checked at and one past its bound, and the last tests cover
 * Pelm's operators and Zorv's one-unit constructor.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/base/error.h"
#include "lib/crypto/bigint.h"

namespace duvo3 {
namespace {

using BigInt::Pelm;
using BigInt::Zorv;

// Cases straddle 999999999/1000000000 and 2^64, where a carry crosses into a new top digit group,
// and the empty text reads as zero.
TEST(BigIntTest, HexadecimalToDecimal) {
  struct Case {
    std::string hex;
    std::string decimal;
  } cases[] = {
      {"", "0"},
      {"0", "0"},
      {"ff", "255"},
      {"FF", "255"},
      {"00ff", "255"},
      {"3B9AC9FF", "999999999"},
      {"3B9ACA00", "1000000000"},
      {"3b9aca01", "1000000001"},
      {"FFFFFFFFFFFFFFFF", "18446744073709551615"},
      {"10000000000000000", "18446744073709551616"},
      {"DE0B6B3A7640000", "1000000000000000000"},
      {"AbCdEf0123456789aBcDeF", "207698809136909011942886895"},
  };
  // The argument of toDecimalText is a prefix put before the digits, so "" gives the bare number;
  // streaming c.hex names the failing case.
  for (const auto& c : cases) EXPECT_EQ(Zorv(c.hex).toDecimalText(""), c.decimal) << c.hex;
}

// Cases straddle 2^32 (4294967295, 4294967296, 4294967297) and 2^64, and "007" shows leading
// decimal zeros are dropped.
TEST(BigIntTest, DecimalToHexadecimal) {
  struct Case {
    std::string decimal;
    std::string hex;
  } cases[] = {
      {"", "0"},
      {"0", "0"},
      {"007", "7"},
      {"255", "ff"},
      {"4294967295", "ffffffff"},
      {"4294967296", "100000000"},
      {"4294967297", "100000001"},
      {"18446744073709551616", "10000000000000000"},
      {"1000000000000000000", "de0b6b3a7640000"},
      {"207698809136909011942886895", "abcdef0123456789abcdef"},
  };
  // toHexText gives lower-case digits with no leading zeros and "0" for zero, whatever the case of
  // the input.
  for (const auto& c : cases) EXPECT_EQ(Pelm(c.decimal).toHexText(""), c.hex) << c.decimal;
}

TEST(BigIntTest, LongNumbersSurviveBothWays) {
  std::string decimal = "1";
  // Builds a 301-digit number: a leading 1 and then digit (i*7+3)%10, so i=0 gives 3, i=1 gives 0,
  // i=2 gives 7; the leading 1 keeps the text free of a leading zero, so the round trip must
  // return it unchanged.
  for (int i = 0; i < 300; ++i) decimal += static_cast<char>('0' + (i * 7 + 3) % 10);
  const std::string hex = Pelm(decimal).toHexText("");
  EXPECT_EQ(Zorv(hex).toDecimalText(""), decimal);
  // The "0x" prefix is only prepended to the output; it is not parsed or added to the value.
  EXPECT_EQ(Zorv(hex).toDecimalText("0x"), "0x" + decimal);
}

// Returns what() of a std::runtime_error thrown by make, or "no error" if nothing was thrown;
// other exception types pass through.
std::string ErrorOf(auto&& make) {
  try {
    make();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(BigIntTest, RejectedCharactersNameTheirPosition) {
  struct Case {
    std::string text;
    bool hex;
    std::string error;
  } cases[] = {
      {"12G4", true, "std::string contains non-hexadecimal digit\nstd::string = 12G4\n2-th char = G"},
      {"0x1f", true, "std::string contains non-hexadecimal digit\nstd::string = 0x1f\n1-th char = x"},
      {"-5", false, "std::string contains non-decimal digit\nstd::string = -5\n0-th char = -"},
      {"1 000", false, "std::string contains non-decimal digit\nstd::string = 1 000\n1-th char =  "},
      {"12a", false, "std::string contains non-decimal digit\nstd::string = 12a\n2-th char = a"},
  };
  // Indexes count from 0: in "12G4" the G is at 2, in "0x1f" the x is at 1, so a 0x prefix is
  // refused on input, and in "1 000" the space is at 1, so that message ends with a space.
  for (const auto& c : cases) {
    const std::string error =
        c.hex ? ErrorOf([&] { Zorv{c.text}; }) : ErrorOf([&] { Pelm{c.text}; });
    EXPECT_EQ(error, c.error);
  }
}

// The longest text is taken whole; no time bound, which would fail on a busy machine.
TEST(BigIntTest, OverlongTextsAreRefusedAndTheLongestRoundTrips) {
  // A text of exactly kMaxDigits characters is the longest accepted, and it must still round-trip.
  const std::string longest(BigInt::kMaxDigits, '9');
  const std::string hex = Pelm(longest).toHexText("");
  EXPECT_EQ(Zorv(hex).toDecimalText(""), longest);

  // One more character, 100001, is refused by both classes with the same message, which counts
  // characters, not the size of the value.
  const std::string too_long = longest + "9";
  EXPECT_EQ(ErrorOf([&] { Pelm{too_long}; }), "std::string has too many digits: 100001 characters, at most 100000");
  EXPECT_EQ(ErrorOf([&] { Zorv{too_long}; }), "std::string has too many digits: 100001 characters, at most 100000");
}

TEST(BigIntTest, PelmArithmetic) {
  const Pelm a("4294967295"), b("4294967297"), zero;
  // 4294967295 + 4294967297 = 8589934592 = 0x200000000, and their product is (2^32-1)(2^32+1) =
  // 2^64-1, all sixteen f's.
  EXPECT_EQ((a + b).toHexText(""), "200000000");
  EXPECT_EQ((a * b).toHexText(""), "ffffffffffffffff");
  EXPECT_EQ((a * zero).toHexText(""), "0");
  Pelm c = a;
  // 0xffffffff shifted left once is 0x1fffffffe; two right shifts then drop the new zero bit and
  // the lowest one bit, giving 0x7fffffff.
  c <<= 1;
  EXPECT_EQ(c.toHexText(""), "1fffffffe");
  c >>= 1;
  c >>= 1;
  EXPECT_EQ(c.toHexText(""), "7fffffff");
  // operator< is strict: a value is not less than itself.
  EXPECT_TRUE(c < a);
  EXPECT_FALSE(a < c);
  EXPECT_FALSE(a < a);
  EXPECT_TRUE(a < b);
}

TEST(BigIntTest, ZorvArithmeticAndUnitLimit) {
  // The Ulong constructor takes one unit; 999999999 + 1 must carry to 1000000000.
  EXPECT_EQ((Zorv(BigInt::Ulong{999999999}) + Zorv(BigInt::Ulong{1})).toDecimalText(""), "1000000000");
  // 0x3B9ACA00 is 1000000000 (see the first table), so TimesSixteen gives 16000000000.
  EXPECT_EQ(Zorv("3B9ACA00").TimesSixteen().toDecimalText(""), "16000000000");
  // A single unit of 1000000000 or more is refused with Error, not with std::runtime_error.
  EXPECT_THROW(Zorv(BigInt::Ulong{1000000000}), Error);
}

}  // namespace
}  // namespace duvo3
