#include "platform/ini/ini_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/base/temp_folder.h"
#include "platform/ini/ini_reader.h"

namespace duvo3 {
namespace {

TEST(IniWriterTest, ChangesOnlyTheLineOfTheKeyAndAddsWhatIsMissing) {
  const std::string file =
      "; settings\r\n"
      "[Global]\r\n"
      "  Name = old  ; not a comment\r\n"
      "\r\n"
      "odd line without equals sign\n"
      "[other]\n"
      "name=other section\n";
  struct Case {
    const char* label;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"replaced without regard to case, its line break kept", file, "global", "NAME",
       "; settings\r\n[Global]\r\nNAME=new\r\n\r\nodd line without equals sign\n[other]\n"
       "name=other section\n"},
      {"a new key after the section's last key line", file, "other", "extra",
       file + "extra=new\r\n"},
      {"a new key in a section whose lines are not keys goes under the header",
       "[s]\n; comment\n\n[t]\n", "s", "k", "[s]\nk=new\r\n; comment\n\n[t]\n"},
      {"a new key after a last line without a break", "[s]\na=1", "S", "b",
       "[s]\na=1\r\nb=new\r\n"},
      {"a bare name counts as the key", "[s]\nflag\nz=1\n", "s", "FLAG", "[s]\nFLAG=new\nz=1\n"},
      {"only the first section of a name is written", "[s]\na=1\n[s]\nk=2\n", "s", "k",
       "[s]\na=1\nk=new\r\n[s]\nk=2\n"},
      {"a new section at the end", "[s]\na=1", "t", "k", "[s]\na=1\r\n[t]\r\nk=new\r\n"},
      {"a new file", "", "s", "k", "[s]\r\nk=new\r\n"},
      {"keys before any section belong to none", "k=loose\n", "s", "k",
       "k=loose\n[s]\r\nk=new\r\n"},
      {"a byte-order mark stays before the first section", "\xEF\xBB\xBF[s]\nk=old\n", "s", "k",
       "\xEF\xBB\xBF[s]\nk=new\n"},
      {"CR-only lines", "[s]\ra=1\rk=old\r", "s", "k", "[s]\ra=1\rk=new\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SetIniValue(c.text, c.section, c.key, "new"), c.expected);
  }
}

TEST(IniWriterFileTest, WrittenValuesReadBackWholeAndCommentsSurvive) {
  duvo3::testing::TempFolder dir;
  const std::string ini = dir / "app.ini";
  std::ofstream(ini, std::ios::binary) << "; keep me\n[a]\n# odd = line\nx=1\n";
  const std::string longValue(5000, 'v');
  EXPECT_TRUE(WriteIniString(ini, "A", "long", longValue));
  EXPECT_TRUE(WriteIniString(ini, "a", "X", "  spaced  "));
  EXPECT_TRUE(WriteIniString(ini, "b", "quoted", "\"q\""));
  EXPECT_EQ(duvo3::testing::Slurp(ini), "; keep me\n[a]\n# odd = line\nX=  spaced  \nlong=" + longValue +
                              "\r\n[b]\r\nquoted=\"q\"\r\n");
  EXPECT_EQ(ReadIniValue(ini, "a", "long", "", kIniWholeValue), longValue);
  EXPECT_EQ(ReadIniString(ini, "A", "x"), "spaced");
  EXPECT_EQ(ReadIniString(ini, "b", "quoted"), "q");
}

TEST(IniWriterFileTest, MakesAMissingFileButNoFolderAndLeavesUtf16Alone) {
  duvo3::testing::TempFolder dir;
  const std::string folder = dir.path();
  const std::string made = folder + "\\made.ini";
  EXPECT_TRUE(WriteIniString(made, "s", "k", "v"));
  EXPECT_EQ(duvo3::testing::Slurp(folder + "/made.ini"), "[s]\r\nk=v\r\n");

  EXPECT_FALSE(WriteIniString(folder + "/no/such/folder.ini", "s", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/no"));
  EXPECT_FALSE(WriteIniString(folder, "s", "k", "v"));
  EXPECT_FALSE(WriteIniString("", "s", "k", "v"));

  const std::string wide = folder + "/wide.ini";
  const std::string utf16("\xFF\xFE[\0s\0]\0", 8);
  std::ofstream(wide, std::ios::binary) << utf16;
  EXPECT_FALSE(WriteIniString(wide, "s", "k", "v"));
  EXPECT_EQ(duvo3::testing::Slurp(wide), utf16);
}

}  // namespace
}  // namespace duvo3
