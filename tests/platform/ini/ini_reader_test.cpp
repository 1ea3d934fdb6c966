/*
 * Checks ReadIniString, ReadIniValue and ReadIniInt against INI files written into a fresh
 * temporary folder for each test. The fixture makes the folder in SetUp, Write puts raw bytes into
 * a named file inside it, and TearDown removes the folder with everything in it. The cases cover
 * name lookup without regard to case or surrounding blanks, quote stripping, and cutting values to
 * a buffer size counted in characters. They also cover defaults for a missing file, section or
 * key, files with a UTF-8 byte-order mark or in UTF-16LE, CR-only line ends, and the parsing of
 * integers.
 */
#include "platform/ini/ini_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace duvo3 {
namespace {

class IniReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable array, and
    // the folder name is read back from it afterwards.
    char pattern[] = "/tmp/duvo3-ini-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string Write(const std::string& content, const std::string& name = "test.ini") {
    std::string path = folder_ + "/" + name;
    // Binary mode writes CR and NUL bytes exactly as given, which the CRLF, CR-only and UTF-16
    // fixtures depend on.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string folder_;
};

TEST_F(IniReaderTest, LooksUpNamesWithoutRegardToCaseAndBlanks) {
  // The file mixes CRLF and LF lines, has a key before any section, repeats a section name in
  // another case and has a line with no equals sign; the cases below read each of these.
  std::string ini = Write(
      "; a comment = not a key\r\n"
      "orphan=before any section\r\n"
      "[ Global ]\r\n"
      "  DllPath  =  /opt/duvo3/lib/  \r\n"
      "Name=\xC3\x84pfel\r\n"
      "\xC3\x84RGER=upper umlaut key\r\n"
      "flag\r\n"
      "[other]\n"
      "dllpath=other section\n"
      "[GLOBAL]\n"
      "late=second section of the same name\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"global", "dllpath", "/opt/duvo3/lib/"},
      {"GLOBAL", "DLLPATH", "/opt/duvo3/lib/"},
      {" global ", " dllpath ", "/opt/duvo3/lib/"},
      {"global", "name", "\xC3\x84pfel"},
      {"global", "\xC3\xA4rger", "upper umlaut key"},  // non-ASCII names fold too
      {"global", "flag", ""},
      {"other", "dllpath", "other section"},
      {"global", "late", ""},  // only the first section of a name is read
      {"global", "orphan", ""},
      {"", "orphan", ""},
      {"global", "; a comment", ""},
      {"missing", "dllpath", ""},
      {"global", "missing", ""},
  };
  // ReadIniString gives an empty string for every miss, so here a missing key and a key set to
  // empty look alike.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadIniString(ini, c.section, c.key), c.expected)
        << "[" << c.section << "] " << c.key;
  }
}

TEST_F(IniReaderTest, StripsOnePairOfMatchingQuotes) {
  struct Case {
    const char* line;
    const char* expected;
  } cases[] = {
      {"v=\"quoted value\"", "quoted value"},
      {"v='single'", "single"},
      {"v=  \"  inner blanks stay  \"  ", "  inner blanks stay  "},
      {"v=\"\"\"twice\"\"\"", "\"\"twice\"\""},
      {"v=\"a\"b\"", "a\"b"},
      {"v=\"mixed'", "\"mixed'"},
      {"v=\"open", "\"open"},
      {"v=\"", "\""},
      {"v=\"\"", ""},
      {"v=a=b", "a=b"},
  };
  for (const Case& c : cases) {
    // Each line gets a file of its own under section s and is read back as key v.
    std::string ini = Write(std::string("[s]\n") + c.line + "\n");
    EXPECT_EQ(ReadIniString(ini, "s", "v"), c.expected) << c.line;
  }
}

TEST_F(IniReaderTest, CutsValuesToTheBufferInCharacters) {
  std::string ascii(1500, 'x');
  std::string wide;
  for (int i = 0; i < 1200; ++i) wide += "\xE4\xB8\xAD";  // one CJK character, three bytes
  std::string ini = Write("[s]\nascii=" + ascii + "\nwide=" + wide + "\nquoted=\"" +
                          std::string(999, 'q') + "\"\nshort=abcdef\n");

  // ReadIniString keeps at most 999 characters, so the 1500 x's come back as 999.
  EXPECT_EQ(ReadIniString(ini, "s", "ascii"), std::string(999, 'x'));
  // The cut counts characters, not bytes: 999 three-byte characters come back as 2997 bytes.
  EXPECT_EQ(ReadIniString(ini, "s", "wide"), wide.substr(0, 999 * 3));
  // Quotes come off before the cut, so a 999-character quoted value survives whole.
  EXPECT_EQ(ReadIniString(ini, "s", "quoted"), std::string(999, 'q'));
  // The size leaves room for a terminator: a size of 4 keeps 3 characters, sizes 1 and 0 keep
  // none, and a default is cut in the same way.
  EXPECT_EQ(ReadIniValue(ini, "s", "short", "", 4), "abc");
  EXPECT_EQ(ReadIniValue(ini, "s", "short", "", 1), "");
  EXPECT_EQ(ReadIniValue(ini, "s", "short", "", 0), "");
  EXPECT_EQ(ReadIniValue(ini, "s", "missing", "default", 4), "def");
}

TEST_F(IniReaderTest, MissingFileSectionOrKeyGivesTheDefault) {
  std::string ini = Write("[s]\nempty=\nblank=   \nbare\n");
  EXPECT_EQ(ReadIniString(folder_ + "/absent.ini", "s", "empty"), "");
  EXPECT_EQ(ReadIniString(folder_, "s", "empty"), "");  // a folder is no file
  EXPECT_EQ(ReadIniString("", "s", "empty"), "");
  EXPECT_EQ(ReadIniValue(folder_ + "/absent.ini", "s", "k", "fallback", 100), "fallback");
  // Trailing blanks of the default are dropped and its leading blanks kept.
  EXPECT_EQ(ReadIniValue(ini, "s", "missing", "  padded  ", 100), "  padded");
  // A key that is present but empty is not missing: its empty value wins over the default.
  EXPECT_EQ(ReadIniValue(ini, "s", "empty", "fallback", 100), "");
  EXPECT_EQ(ReadIniValue(ini, "s", "blank", "fallback", 100), "");
  // A line without "=" holds no value at all.
  EXPECT_EQ(ReadIniValue(ini, "s", "bare", "fallback", 100), "fallback");
  // A key with no value also makes ReadIniInt fall back to its default.
  EXPECT_EQ(ReadIniInt(ini, "s", "bare", 5), 5);
}

TEST_F(IniReaderTest, ReadsEncodingsAndSeparators) {
  std::string utf8Bom = Write("\xEF\xBB\xBF[s]\nk=bom\n", "bom.ini");
  EXPECT_EQ(ReadIniString(utf8Bom, "s", "k"), "bom");

  std::string utf16;
  // The bytes FF FE mark the file as UTF-16LE, and each ASCII character is followed by a zero byte
  // to form its code unit.
  utf16 += "\xFF\xFE";
  for (char c : std::string("[s]\r\nk=wide ")) {
    utf16 += c;
    utf16 += '\0';
  }
  utf16 += "\x2D\x4E";  // U+4E2D
  std::string utf16Path = Write(utf16, "wide.ini");
  EXPECT_EQ(ReadIniString(utf16Path, "s", "k"), "wide \xE4\xB8\xAD");

  std::string broken = Write("[s]\nk=a\xFF" "b\n", "broken.ini");
  // A byte that is not valid UTF-8 comes back as a three-byte substitute, and the text after it is
  // still read.
  EXPECT_EQ(ReadIniString(broken, "s", "k"), "a\xEF\xBF\xBD" "b");

  std::string crOnly = Write("[s]\rfirst=1\rsecond=2\r", "cr.ini");
  EXPECT_EQ(ReadIniString(crOnly, "s", "second"), "2");

  // A backslash in the path is treated as a separator, so the path still names the file written
  // above.
  std::string backslashed = folder_ + "\\bom.ini";
  EXPECT_EQ(ReadIniString(backslashed, "s", "k"), "bom");
}

// A present but empty or quoted-empty value gives the default, while non-numeric text gives 0.
// Blanks and a sign are allowed before the number, parsing stops at the first non-digit (12abc
// gives 12), 0x, 0b and 0o switch to base 16, 2 and 8, and 4294967297 comes back as 1.
TEST_F(IniReaderTest, ReadsIntegersLikeTheProfileFunctions) {
  struct Case {
    const char* value;  // nullptr: no such key
    int expected;
  } cases[] = {
      {nullptr, 10000}, {"", 10000},     {"\"\"", 10000}, {"3000", 3000},  {"  42  ", 42},
      {"-5", -5},       {"+7", 7},        {"12abc", 12},   {"abc", 0},      {"'250'", 250},
      {"0x1F", 31},     {"0b101", 5},     {"0o17", 15},    {"0x", 0},       {"4294967297", 1},
  };
  for (const Case& c : cases) {
    std::string content = "[global]\n";
    // A null value writes no key line, so the section exists but the key is missing.
    if (c.value != nullptr) content += std::string("endTime=") + c.value + "\n";
    std::string ini = Write(content);
    // The lookup uses "endtime" against the file's "endTime", so every case also exercises
    // case-blind matching.
    EXPECT_EQ(ReadIniInt(ini, "global", "endtime", 10000), c.expected)
        << (c.value ? c.value : "(missing)");
  }
  EXPECT_EQ(ReadIniInt(folder_ + "/absent.ini", "global", "endTime", 7), 7);
}

}  // namespace
}  // namespace duvo3
