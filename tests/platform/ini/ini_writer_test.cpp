/*
 * Checks SetIniValue on text held in memory, and WriteIniString on files, with ReadIniString and
 * ReadIniValue reading the results back. The SetIniValue table fixes where a changed or new key
 * line goes and which surrounding bytes are kept. The file tests add creating a missing file,
 * keeping UTF-16LE files in their own encoding, several processes writing one file at once, and a
 * disk that fills up during a write. Each file test works in its own TempFolder and checks both
 * the exact bytes, through Slurp, and the value read back.
 */
#include "platform/ini/ini_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/base/full_disk.h"
#include "lib/base/temp_folder.h"
#include "platform/ini/ini_reader.h"

namespace duvo3 {
namespace {

TEST(IniWriterTest, ChangesOnlyTheLineOfTheKeyAndAddsWhatIsMissing) {
  // The key line has surrounding blanks and trailing text after a semicolon, and a blank line and
  // a line with no equals sign separate it from the next section; the cases show which of these
  // survive a write.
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
  // SCOPED_TRACE adds the case's label to any failure reported during this pass of the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // In every case here a new line ends in CRLF, while a replaced line keeps the break it had and
    // takes the key's case from the call, so "NAME" replaces "Name".
    EXPECT_EQ(SetIniValue(c.text, c.section, c.key, "new"), c.expected);
  }
}

TEST(IniWriterFileTest, WrittenValuesReadBackWholeAndCommentsSurvive) {
  duvo3::testing::TempFolder dir;
  const std::string ini = dir / "app.ini";
  std::ofstream(ini, std::ios::binary) << "; keep me\n[a]\n# odd = line\nx=1\n";
  const std::string longValue(5000, 'v');
  // The 5000-character value is longer than the 999 characters ReadIniString keeps, so it is read
  // back below with kIniWholeValue.
  EXPECT_TRUE(WriteIniString(ini, "A", "long", longValue));
  EXPECT_TRUE(WriteIniString(ini, "a", "X", "  spaced  "));
  EXPECT_TRUE(WriteIniString(ini, "b", "quoted", "\"q\""));
  // The file keeps the key's case from the call and the value's blanks and quotes as given; only
  // the reader trims blanks and strips quotes.
  EXPECT_EQ(duvo3::testing::Slurp(ini), "; keep me\n[a]\n# odd = line\nX=  spaced  \nlong=" + longValue +
                              "\r\n[b]\r\nquoted=\"q\"\r\n");
  EXPECT_EQ(ReadIniValue(ini, "a", "long", "", kIniWholeValue), longValue);
  EXPECT_EQ(ReadIniString(ini, "A", "x"), "spaced");
  EXPECT_EQ(ReadIniString(ini, "b", "quoted"), "q");
}

TEST(IniWriterFileTest, MakesAMissingFileButNoFolder) {
  duvo3::testing::TempFolder dir;
  const std::string folder = dir.path();
  // The path uses a backslash as its separator, yet the file is made as made.ini inside the
  // folder.
  const std::string made = folder + "\\made.ini";
  EXPECT_TRUE(WriteIniString(made, "s", "k", "v"));
  EXPECT_EQ(duvo3::testing::Slurp(folder + "/made.ini"), "[s]\r\nk=v\r\n");

  // A missing parent folder makes the write fail, and the folder is not created; a folder path or
  // an empty path fails as well.
  EXPECT_FALSE(WriteIniString(folder + "/no/such/folder.ini", "s", "k", "v"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/no"));
  EXPECT_FALSE(WriteIniString(folder, "s", "k", "v"));
  EXPECT_FALSE(WriteIniString("", "s", "k", "v"));
}

// UTF-16LE of ASCII text, for the fixtures.
std::string Wide(const std::string& ascii) {
  // Each ASCII byte followed by a zero byte is its UTF-16LE unit; bytes above 127 would not be
  // converted correctly.
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A UTF-16 file is written as UTF-16LE with its byte-order mark: the value's line changes or
// is added, and every other unit stays, a surrogate without its partner and an odd last byte
// included.
TEST(IniWriterFileTest, WritesUtf16FilesInTheirOwnEncoding) {
  duvo3::testing::TempFolder dir;
  const std::string mark("\xFF\xFE", 2);
  const std::string lone("\x00\xD8", 2);               // a high surrogate alone
  const std::string pair("\x3D\xD8\x00\xDE", 4);       // U+1F600
  const std::string e_acute("\xE9\x00", 2);            // U+00E9
  // A comment holding a lone high surrogate and a valid pair, both of which must come through any
  // write unchanged.
  const std::string comment = Wide(";") + lone + pair + Wide("\r\n");
  struct Case {
    const char* what;
    std::string before;
    std::string section, key, value;
    std::string after;
  } cases[] = {
      {"a key added under its header", mark + Wide("[s]"), "s", "k", "v", mark + Wide("[s]\r\nk=v\r\n")},
      {"a value changed, the rest kept", mark + comment + Wide("[s]\r\nk=old\r\nz=1\r\n"), "S", "K", "\xC3\xA9",
       mark + comment + Wide("[s]\r\nK=") + e_acute + Wide("\r\nz=1\r\n")},
      {"a new section at the end", mark + Wide("[a]\nx=1\n") + comment, "b", "y", "\xF0\x9F\x98\x80",
       mark + Wide("[a]\nx=1\n") + comment + Wide("[b]\r\ny=") + pair + Wide("\r\n")},
      {"an odd last byte", mark + Wide("[s]\r\nk=1\r\n") + "\x41", "s", "k", "2",
       mark + Wide("[s]\r\nk=2\r\n") + "\x41"},
  };
  // The file is truncated and rewritten for each case, so no case starts from another case's
  // result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string wide = dir / "wide.ini";
    std::ofstream(wide, std::ios::binary | std::ios::trunc) << c.before;
    EXPECT_TRUE(WriteIniString(wide, c.section, c.key, c.value));
    EXPECT_EQ(duvo3::testing::Slurp(wide), c.after);
    // The value given in UTF-8 also reads back as UTF-8 from the UTF-16 file.
    EXPECT_EQ(ReadIniString(wide, c.section, c.key), c.value);
  }
}

// Writers in several processes at once: each one's values survive the others', although every
// write puts a new file in the old one's place while the others wait on the old one's lock.
TEST(IniWriterFileTest, WritersInSeveralProcessesLoseNoValue) {
  duvo3::testing::TempFolder dir;
  const std::string ini = dir / "shared.ini";
  constexpr int kWriters = 4;
  constexpr int kKeys = 25;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    // fork gives each writer a process of its own; each child writes 25 keys of its own under one
    // section.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        // The write comes before the && so that a failed write does not cut short the writes that
        // follow.
        ok = WriteIniString(ini, "s", "w" + std::to_string(w) + "k" + std::to_string(k), std::to_string(k)) && ok;
      }
      // _Exit ends the child without running exit handlers or the test framework state it copied
      // from the parent.
      std::_Exit(ok ? 0 : 1);
    }
    writers.push_back(child);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(ReadIniString(ini, "s", "w" + std::to_string(w) + "k" + std::to_string(k)), std::to_string(k));
    }
  }
  // Only shared.ini is left in the folder, so no write leaves a temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// On a disk that fills up the write answers false and the file keeps its old text whole.
TEST(IniWriterFileTest, AFullDiskLeavesTheOldFile) {
  duvo3::testing::TempFolder dir;
  const std::string ini = dir / "app.ini";
  const std::string old_text = "[a]\r\nx=" + std::string(3000, 'o') + "\r\n";
  const std::string wide_text = "\xFF\xFE" + Wide(old_text);
  // The same old text is tried once as plain bytes and once as UTF-16LE with its mark.
  for (const std::string& before : {old_text, wide_text}) {
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << before;
    // The expected result is an optional holding false, so the check fails both when the write
    // reports success and when RunOnFullDisk gives no result.
    EXPECT_EQ(duvo3::testing::RunOnFullDisk(8192, [&] { return WriteIniString(ini, "a", "y", std::string(20000, 'n')); }),
              std::optional<bool>(false));
    // The old bytes are still there exactly, and the folder check below shows that no partial file
    // was left behind.
    EXPECT_EQ(duvo3::testing::Slurp(ini), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace duvo3
