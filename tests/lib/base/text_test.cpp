#include "lib/base/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "lib/base/scoped_environment.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using Pieces = std::vector<std::string>;

TEST(TimeText, NowTextAndTodayTextHaveTheirFixedShapes) {
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
      << NowText();
  EXPECT_TRUE(std::regex_match(TodayText(), std::regex(R"(\d{8})"))) << TodayText();
}

TEST(TimeText, NowTextKeepsItsShapeUnderAUserTimeLocale) {
  // The toolkit sets the user's locale at start-up; the log time stamps must not follow it.
  const char* saved = std::setlocale(LC_TIME, nullptr);
  std::string restore = saved ? saved : "C";
  const auto tryLocales = [&] {
    int tried = 0;
    for (const char* name : {"en_US.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "ja_JP.UTF-8"}) {
      if (std::setlocale(LC_TIME, name) == nullptr) continue;
      ++tried;
      EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
          << name << ": " << NowText();
    }
    std::setlocale(LC_TIME, restore.c_str());
    return tried;
  };
  if (tryLocales() > 0) return;
  // A machine with no user locale installed: compile one of them for this test alone.
  testing::TempFolder folder;
  const std::string command = "localedef -i de_DE -f UTF-8 '" + folder / "de_DE.UTF-8" + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) could not make de_DE.UTF-8";
  ScopedEnvironment environment;
  environment.Set("LOCPATH", folder.path());
  EXPECT_GT(tryLocales(), 0);
}

TEST(TimeText, NowMillisIsWallClockMilliseconds) {
  // Read on the same clock around it: time() comes from a coarser clock that can lag behind.
  const auto wallMs = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch()).count());
  };
  std::uint64_t before = wallMs();
  std::uint64_t now = NowMillis();
  std::uint64_t after = wallMs();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

TEST(TrimAndCase, OnlyBlanksAndAsciiLettersChange) {
  struct Case {
    std::string in, trimmed;
  } cases[] = {
      {"  a b  ", "a b"}, {"    ", ""}, {"", ""}, {"\ta ", "\ta"}, {" x\r\n", "x\r\n"},
  };
  for (auto& c : cases) {
    std::string text = c.in;
    EXPECT_EQ(Trim(text), c.trimmed) << "[" << c.in << "]";
    EXPECT_EQ(text, c.trimmed);
  }

  std::string mixed = "abc \xC3\xA9\xC3\x89 XyZ \xE2\x82\xAC";  // "abc éÉ XyZ €"
  std::string upper = mixed;
  std::string lower = mixed;
  EXPECT_EQ(ToUpper(upper), "ABC \xC3\xA9\xC3\x89 XYZ \xE2\x82\xAC");
  EXPECT_EQ(ToLower(lower), "abc \xC3\xA9\xC3\x89 xyz \xE2\x82\xAC");
}

TEST(Split, ByCharReadsLikeALineReader) {
  struct Case {
    std::string text;
    Pieces pieces;
  } cases[] = {
      {"", {}},
      {",", {""}},
      {"a", {"a"}},
      {"a,b,", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,,", {"a", ""}},
  };
  for (auto& c : cases) EXPECT_EQ(SplitByChar(c.text, ','), c.pieces) << "[" << c.text << "]";
}

TEST(Split, ByAnyCharCutsOncePerRunOfSeparators) {
  struct Case {
    std::string text, separators;
    Pieces pieces;
  } cases[] = {
      {"", ",", {""}},
      {"a,,b", ",", {"a", "b"}},
      {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},
      {"a,;b;", ",;", {"a", "b"}},
      {"a,b", "", {"a,b"}},
      {"one\r\n\r\ntwo\n\rthree\r\n", "\r\n", {"one", "two", "three"}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(SplitByAnyChar(c.text, c.separators), c.pieces) << "[" << c.text << "]";
    EXPECT_EQ(SplitByString(c.text, c.separators), c.pieces) << "[" << c.text << "]";
  }
}

TEST(CodePages, ConvertBetweenUtf8AndUtf16) {
  struct Case {
    std::string narrow;
    std::u16string wide;
  } cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},     // é€
      {"\xF0\x9F\x98\x80", u"\U0001F600"},           // a character beyond the BMP
  };
  for (auto& c : cases) {
    EXPECT_EQ(AnsiToWide(c.narrow), c.wide) << c.narrow;
    EXPECT_EQ(WideToAnsi(c.wide), c.narrow) << c.narrow;
    EXPECT_EQ(WideToAnsi(c.wide.c_str()), c.narrow) << c.narrow;
    EXPECT_EQ(NormalizeUtf8(c.narrow), c.narrow);
  }
}

TEST(CodePages, InvalidInputBecomesReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"end\xE2\x82", "end" + kReplacement},               // cut-off sequence
      {"\xC0\xAF", kReplacement + kReplacement},            // overlong "/"
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // encoded surrogate
      {"\xE2\x82" "x", kReplacement + "x"},               // sequence broken by ASCII
  };
  for (auto& c : cases) {
    EXPECT_EQ(NormalizeUtf8(c.in), c.out);
    EXPECT_EQ(WideToAnsi(AnsiToWide(c.in)), c.out);
  }
  // An unpaired surrogate in wide text, alone and before another character.
  EXPECT_EQ(WideToAnsi(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a" + kReplacement + "b");
  EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xDC00))), kReplacement);
}

// A cut text never ends in the first bytes of a character.
TEST(CodePages, Utf8PrefixEndsBetweenCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  struct Case {
    std::size_t bytes;
    std::size_t length;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 3}, {6, 6},
               {7, 6}, {9, 6}, {10, 10}, {11, 11}, {99, 11}};
  for (const Case& c : cases) EXPECT_EQ(Utf8PrefixLength(text, c.bytes), c.length) << c.bytes;
  // Malformed text, a run of continuation bytes, is cut where asked rather than emptied.
  const std::string stray(100, '\x80');
  EXPECT_EQ(Utf8PrefixLength(stray, 64), 64u);
  EXPECT_EQ(Utf8PrefixLength("a" + stray, 2), 2u);
}

TEST(CodePages, ANulEndsTheConvertedText) {
  std::string with_nul("ab\0cd", 5);
  EXPECT_EQ(AnsiToWide(with_nul), u"ab");
  EXPECT_EQ(NormalizeUtf8(with_nul), "ab");
  EXPECT_EQ(WideToAnsi(std::u16string(u"xy\0z", 4)), "xy");

  char* copy = CopyToCharArray(with_nul);
  EXPECT_STREQ(copy, "ab");
  delete[] copy;

  // The buffer form fills exactly length + 1 units, even for multi-byte text.
  std::string text = "\xC3\xA9t\xC3\xA9";  // été: 5 bytes, 3 units
  std::u16string buffer(text.size() + 1, u'#');
  AnsiToWide(text.c_str(), buffer.data());
  EXPECT_EQ(std::u16string(buffer.c_str()), u"\u00E9t\u00E9");
}

// Stored UTF-16 (little-endian bytes at any alignment) goes over a block of ASCII units at a
// time and a unit at a time elsewhere: every special unit at every place around the block
// borders must come out as it does alone, and a NUL ends the text there.
TEST(StoredUtf16, EachCharacterAtEveryPlaceAroundTheBlocks) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Special {
    std::u16string units;
    std::string utf8;
  } specials[] = {
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::u16string(1, char16_t(0xD800)), kReplacement},
      {std::u16string(1, char16_t(0xDC00)), kReplacement},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, kReplacement + kReplacement},  // a pair reversed
  };
  const auto stored = [](const std::u16string& units, std::size_t shift) {
    std::vector<std::uint8_t> bytes(shift, 0xAA);
    for (char16_t unit : units) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
  };
  for (std::size_t length = 0; length <= 40; ++length) {
    std::u16string plain;
    std::string plainUtf8;
    for (std::size_t i = 0; i < length; ++i) {
      plain += static_cast<char16_t>('a' + i % 26);
      plainUtf8 += static_cast<char>('a' + i % 26);
    }
    for (std::size_t at = 0; at <= length; ++at) {
      for (const Special& special : specials) {
        const std::u16string units = plain.substr(0, at) + special.units + plain.substr(at);
        const std::string expected = plainUtf8.substr(0, at) + special.utf8 + plainUtf8.substr(at);
        for (std::size_t shift : {0, 1}) {
          SCOPED_TRACE(std::to_string(length) + " units, special at " + std::to_string(at) + ", shifted " +
                       std::to_string(shift));
          const std::vector<std::uint8_t> bytes = stored(units, shift);
          std::string out = "before|";
          EXPECT_EQ(AppendStoredUtf16AsUtf8(out, std::span(bytes).subspan(shift)), units.size());
          EXPECT_EQ(out, "before|" + expected);
        }
        EXPECT_EQ(WideToAnsi(units), expected);
      }
      // A NUL ends the text where it stands.
      const std::u16string cut = plain.substr(0, at) + char16_t(0) + plain.substr(at);
      std::string out;
      EXPECT_EQ(AppendStoredUtf16AsUtf8(out, stored(cut, 0)), at);
      EXPECT_EQ(out, plainUtf8.substr(0, at));
      EXPECT_EQ(WideToAnsi(cut), plainUtf8.substr(0, at));
    }
  }
  // A high surrogate with nothing after it, or a NUL, has no pair.
  std::string out;
  EXPECT_EQ(AppendStoredUtf16AsUtf8(out, stored(std::u16string{u'x', char16_t(0xD83D), 0, char16_t(0xDE00)}, 0)), 2u);
  EXPECT_EQ(out, "x" + kReplacement);
  // An odd last byte is no unit.
  out.clear();
  EXPECT_EQ(AppendStoredUtf16AsUtf8(out, std::vector<std::uint8_t>{'o', 0, 'k', 0, 'x'}), 2u);
  EXPECT_EQ(out, "ok");
}

// The UTF-8 check and repair skip runs of ASCII several bytes at a time: a malformed or a
// well-formed non-ASCII sequence at any place around those words is found and kept as alone.
TEST(Utf8Codec, SequencesAtEveryPlaceAroundTheAsciiWords) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  for (std::size_t length = 0; length <= 24; ++length) {
    const std::string plain(length, 'q');
    for (std::size_t at = 0; at <= length; ++at) {
      SCOPED_TRACE(std::to_string(length) + " bytes, sequence at " + std::to_string(at));
      const std::string good = plain.substr(0, at) + "\xE2\x82\xAC" + plain.substr(at);
      EXPECT_TRUE(IsWellFormedUtf8(good));
      EXPECT_EQ(RepairUtf8(good), good);
      const std::string bad = plain.substr(0, at) + "\xFF" + plain.substr(at);
      EXPECT_FALSE(IsWellFormedUtf8(bad));
      EXPECT_EQ(RepairUtf8(bad), plain.substr(0, at) + kReplacement + plain.substr(at));
    }
  }
}

// The plain codec keeps NULs (script strings and archive paths may hold them) and repairs each
// malformed sequence with one U+FFFD, leaving well-formed text byte for byte.
TEST(Utf8Codec, KeepsNulsAndRepairsMalformedSequences) {
  const std::string nul_inside("a\0b", 3);
  EXPECT_EQ(RepairUtf8(nul_inside), nul_inside);
  EXPECT_TRUE(IsWellFormedUtf8(nul_inside));
  EXPECT_TRUE(IsWellFormedUtf8("\xEF\xBF\xBD"));  // a U+FFFD of its own is no repair
  EXPECT_EQ(Utf8ToCodePoints(nul_inside), std::u32string(U"a\0b", 3));

  struct Case { std::string in; std::string repaired; std::u32string points; };
  const Case cases[] = {
      {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80", U"\u00E9\U0001F600"},
      {"x\xFFy", "x\xEF\xBF\xBDy", U"x\uFFFDy"},
      {"\xE2\x82", "\xEF\xBF\xBD", U"\uFFFD"},               // cut-off sequence: one U+FFFD
      {"ab\xE2\x82z\xC3\xA9.", "ab\xEF\xBF\xBDz\xC3\xA9.", U"ab\uFFFDz\u00E9."},  // cut off by ASCII
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RepairUtf8(c.in), c.repaired);
    EXPECT_EQ(IsWellFormedUtf8(c.in), c.in == c.repaired) << c.in;
    EXPECT_EQ(Utf8ToCodePoints(c.in), c.points);
  }
  EXPECT_EQ(CodePointsToUtf8(std::u32string{U'a', char32_t{0xD800}, char32_t{0x110000}}),
            "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ReplaceAll, NeverSearchesInsertedText) {
  struct Case {
    std::string text, needle, replacement, out;
  } cases[] = {
      {"a,,b,", ",", "", "ab"},
      {"C:\\x\\y", "\\", "/", "C:/x/y"},
      {"no/backslash", "\\", "/", "no/backslash"},
      {"aa", "a", "aa", "aaaa"},
      {"xyz", "", "q", "xyz"},
      {"\"quoted\"", "\"", "", "quoted"},
      {"abab", "ab", "b", "bb"},
  };
  for (auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(ReplaceAll(text, c.needle, c.replacement), c.out) << c.text;
    EXPECT_EQ(text, c.out);
  }
}

TEST(Hex, BytesToHexWritesUpperCaseDigits) {
  const unsigned char bytes[] = {0x00, 0x0F, 0xAB, 0x7F, 0xFF};
  char out[2 * sizeof bytes + 1];
  BytesToHex(sizeof bytes, bytes, out);
  EXPECT_STREQ(out, "000FAB7FFF");
  char empty[1] = {'x'};
  BytesToHex(0, bytes, empty);
  EXPECT_STREQ(empty, "");
}

TEST(Hex, HexToBytesStopsAPairAtTheFirstNonDigit) {
  struct Case {
    const char* hex;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"00FFA5", {0x00, 0xFF, 0xA5}},
      {"Ab", {0x0A}},     // lower case is no digit: the first digit alone
      {"G1", {0x00}},     // a pair that starts with a non-digit is 0
      {"ab", {0x00}},
      {"9z", {0x09}},
      {"A1G2FF", {0xA1, 0x00, 0xFF}},  // each byte starts at its own pair
  };
  for (auto& c : cases) {
    std::vector<unsigned char> out(c.bytes.size(), 0xEE);
    HexToBytes(c.hex, out.data(), out.size());
    EXPECT_EQ(out, c.bytes) << c.hex;
  }
}

TEST(Json, ParseJsonTextReadsDocumentsAndKeepsOtherTextAsString) {
  for (std::string text : {"", " {\"a\":1}", "true", "12", "\"q\"", "null", "x{"}) {
    Json::Value value = ParseJsonText(text);
    ASSERT_TRUE(value.isString()) << text;
    EXPECT_EQ(value.asString(), text);
  }
  Json::Value object = ParseJsonText("{\"b\":[1,2],\"a\":\"x\"} trailing");
  ASSERT_TRUE(object.isObject());
  EXPECT_EQ(object["a"].asString(), "x");
  EXPECT_EQ(object["b"].size(), 2u);
}

TEST(Json, ParseJsonTextOfABrokenDocumentKeepsWhatWasRead) {
  Json::Value object = ParseJsonText("{\"a\":1,\"b\":");
  ASSERT_TRUE(object.isObject());
  EXPECT_EQ(object["a"].asInt(), 1);

  Json::Value array = ParseJsonText("[1,2,");
  ASSERT_TRUE(array.isArray());
  ASSERT_GE(array.size(), 2u);
  EXPECT_EQ(array[0].asInt(), 1);
  EXPECT_EQ(array[1].asInt(), 2);
}

// Exactly one JSON object: everything the lenient reader would half-read, and what the
// library's strict reader still lets through, is refused, with the place and what is wrong on
// one line.
TEST(Json, StrictObjectReading) {
  const std::string deep = std::string("{\"a\":") + std::string(5000, '[');
  // Numbers as long as a manifest may be: checked by a scan, never by deep recursion.
  const std::string longNumber = "{\"a\": [1, 0." + std::string(300000, '7') + "]}";
  const std::string longBadNumber = "{\"a\": 00." + std::string(300000, '7') + "}";
  struct Case {
    const char* what;
    std::string text;
    bool read;
    const char* problem;  // a piece of the problem line when refused
  } cases[] = {
      {"object", "{\"a\": [1, {\"b\": null}], \"c\": \"x\"}", true, ""},
      {"blanks after the end", "{\"a\": 1}\n\t \n", true, ""},
      {"line breaks inside", "{\n  \"a\": 1,\n  \"b\": 2\n}", true, ""},
      {"a key twice, the last wins", "{\"a\": 1, \"a\": 2}", true, ""},
      {"missing closing brace", "{\"a\": 1", false, "Line 1, Column 8: Missing ',' or '}'"},
      {"missing brace after lines", "{\n\"a\": 1,\n\"b\": 2\n", false, "Line 4, Column 1"},
      {"trailing comma in the object", "{\"a\": 1,}", false, "Line 1, Column 9"},
      {"trailing comma in a list", "{\"a\": [1,]}", false, "Line 1, Column 10"},
      {"line comment", "{\"a\": 1 // note\n}", false, "Line 1, Column 9: a comment"},
      {"comment on a later line", "{\"a\": 1,\n \"b\": 2 /* x */}", false,
       "Line 2, Column 9: a comment"},
      {"comment in a list", "{\"a\": [1 /* x */, 2]}", false, "Line 1, Column 10: a comment"},
      {"comment before a key", "{ /* x */ \"a\": 1}", false, "Line 1, Column 3"},
      {"numbers JSON allows", "{\"a\": [0, -0, 12, -1.5, 1e3, 2E-2, 0.5e+1]}", true, ""},
      {"leading zero", "{\"a\": 01}", false, "Line 1, Column 7: a number"},
      {"nothing after the point", "{\"a\": 1.}", false, "Line 1, Column 7: a number"},
      {"plus sign", "{\"a\": [1, +1]}", false, "Line 1, Column 11: a number"},
      {"lone minus", "{\"a\": -}", false, "Line 1, Column 7: a number"},
      {"tab inside a text", "{\"a\": \"x\ty\"}", false, "Line 1, Column 9: a control character"},
      {"line break inside a text", "{\"a\": \"x\ny\"}", false, "Line 1, Column 9: a control"},
      {"escapes inside a text", "{\"a\": \"x\\ty\\n\\u0041\\\\\"}", true, ""},
      {"slashes inside texts are no comment", "{\"a\": \"//x/*\\\"/\"}", true, ""},
      {"block comment", "/* note */{\"a\": 1}", false, "Line 1, Column 1: a JSON object"},
      {"text after the object", "{\"a\": 1} x", false, "Line 1, Column 10"},
      {"a second object", "{\"a\": 1}{}", false, "Line 1, Column 9"},
      {"single quotes", "{'a': 1}", false, "Line 1, Column 2"},
      {"key without quotes", "{a: 1}", false, "Line 1, Column 2"},
      {"not a number", "{\"a\": NaN}", false, "Line 1, Column 7"},
      {"empty text", "", false, "empty text"},
      {"blank before the object", " {\"a\": 1}", false, "Line 1, Column 1: a JSON object"},
      {"byte order mark", "\xEF\xBB\xBF{\"a\": 1}", false, "byte order mark"},
      {"list", "[1, 2]", false, "Line 1, Column 1: a JSON object"},
      {"null", "null", false, "Line 1, Column 1: a JSON object"},
      {"nesting past the reader's limit", deep, false, "stackLimit"},
      {"a number of 300,000 digits", longNumber, true, ""},
      {"a long number with a leading zero", longBadNumber, false, "Line 1, Column 7: a number"},
  };
  for (const Case& c : cases) {
    Json::Value object(123);
    std::string problem = "old";
    const bool read = ParseJsonObjectStrictly(c.text, object, problem);
    EXPECT_EQ(read, c.read) << c.what << ": " << problem;
    if (c.read) {
      EXPECT_TRUE(object.isObject()) << c.what;
      EXPECT_EQ(problem, "") << c.what;
    } else {
      EXPECT_TRUE(object.isNull()) << c.what;
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
      EXPECT_EQ(problem.find('\n'), std::string::npos) << c.what << ": " << problem;
    }
  }
  Json::Value twice;
  std::string problem;
  ASSERT_TRUE(ParseJsonObjectStrictly("{\"a\": 1, \"a\": 2}", twice, problem));
  EXPECT_EQ(twice["a"].asInt(), 2);
}

TEST(Json, JsonToTextOfEachKind) {
  Json::Value object(Json::objectValue);
  object["b"] = 1;
  object["a"][0] = true;
  object["a"][1] = "\xC3\xA9 \"q\"";
  struct Case {
    Json::Value value;
    std::string text;
  } cases[] = {
      {object, "{\"a\":[true,\"\xC3\xA9 \\\"q\\\"\"],\"b\":1}"},
      {Json::Value(Json::arrayValue), "[]"},
      {Json::Value(0.5), "0.5"},
      {Json::Value(2.0), "2"},
      {Json::Value(1.5e6), "1.5e+06"},
      {Json::Value(3.14159265), "3.14159"},
      {Json::Value(0.00001), "1e-05"},
      {Json::Value(-7), "-7"},
      {Json::Value("as \"is\""), "as \"is\""},
      {Json::Value(true), "true"},
      {Json::Value(false), "false"},
      {Json::Value(), ""},
      {Json::Value(5u), ""},
      {Json::Value(Json::Int64(1) << 40), ""},
  };
  for (auto& c : cases) EXPECT_EQ(JsonToText(c.value), c.text) << c.text;
}

// A global C++ locale with a decimal comma must not reach the numbers in JSON text.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
  char do_thousands_sep() const override { return '.'; }
};

TEST(Json, JsonToTextFormatsRealsInTheClassicLocale) {
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  std::string half = JsonToText(Json::Value(0.5));
  std::string large = JsonToText(Json::Value(123456.0));
  std::locale::global(saved);
  EXPECT_EQ(half, "0.5");
  EXPECT_EQ(large, "123456");
}

TEST(IntToText, FullRange) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(42), "42");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
}

}  // namespace
}  // namespace duvo3
