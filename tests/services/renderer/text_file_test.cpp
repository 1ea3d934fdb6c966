#include "services/renderer/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/base/full_disk.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::Slurp;
using testing::TempFolder;

class TextFileTest : public ::testing::Test {
 protected:
  // Opens `content`, written as a file of the folder, for reading.
  void OpenToRead(const std::string& content) {
    folder.Write("in.txt", content);
    ASSERT_TRUE(file.Assign(folder / "in.txt"));
    ASSERT_TRUE(file.Reset());
  }

  TempFolder folder;
  TextFile file{"t"};
};

// Lines end at a line feed; a carriage return belongs to the line end only right before one.
TEST_F(TextFileTest, ReadsLinesWithTheirEndsAsWindowsTextModeDoes) {
  struct Read {
    std::string line;
    bool eofAfter;
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<Read> reads;  // the last one is the first read at the end
  };
  const Case cases[] = {
      {"CR LF between two lines", "a\r\nb", {{"a", false}, {"b", true}, {"", true}}},
      {"a final CR LF", "a\r\nb\r\n", {{"a", false}, {"b", false}, {"", true}}},
      {"line feeds alone", "a\nb\n", {{"a", false}, {"b", false}, {"", true}}},
      {"a CR before the CR LF stays", "a\r\r\nb", {{"a\r", false}, {"b", true}}},
      {"a lone CR inside a line stays", "a\rb\nc", {{"a\rb", false}, {"c", true}}},
      {"a CR at the very end stays", "a\r", {{"a\r", true}, {"", true}}},
      {"empty lines", "\r\n\n\r\nx", {{"", false}, {"", false}, {"", false}, {"x", true}}},
      {"an empty file", "", {{"", true}}},
      {"a NUL inside a line is kept by raw reads", std::string("a\0b\n", 4), {{std::string("a\0b", 3), false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenToRead(c.content);
    EXPECT_FALSE(file.eof()) << "nothing was read yet";
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(file.Readln(true), c.reads[i].line);
      EXPECT_EQ(file.eof(), c.reads[i].eofAfter);
    }
  }
}

TEST_F(TextFileTest, SeeklnSkipsForwardAndStopsAtTheEnd) {
  OpenToRead("1\n2\n3\n4\n5\n");
  EXPECT_EQ(file.Readln(false), "1");
  EXPECT_TRUE(file.Seekln(2));
  EXPECT_EQ(file.Readln(false), "4");
  EXPECT_TRUE(file.Seekln(0));
  EXPECT_TRUE(file.Seekln(-3));
  EXPECT_EQ(file.Readln(false), "5") << "a count of 0 or less reads nothing";
  EXPECT_TRUE(file.Seekln(5));
  EXPECT_TRUE(file.eof());
  // At the end the count no longer matters: it returns at once.
  EXPECT_TRUE(file.Seekln(INT_MAX));

  OpenToRead("1\n2\n3\n");
  EXPECT_TRUE(file.Seekln(INT_MAX));
  EXPECT_TRUE(file.eof());

  // seekln never goes back: a new reset starts again at the top.
  ASSERT_TRUE(file.Reset());
  EXPECT_EQ(file.Readln(false), "1");

  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Seekln(1)) << "nothing open";
  TextFile fresh("f");
  EXPECT_FALSE(fresh.Seekln(1));
}

TEST_F(TextFileTest, WritesTheTextAsItIsAndAppendsAtTheEnd) {
  const std::string path = folder / "out.txt";
  EXPECT_FALSE(file.Assign(path)) << "the file does not exist yet";
  EXPECT_FALSE(file.Write("early", false)) << "nothing open";
  EXPECT_TRUE(file.Rewrite()) << "the assigned path is kept";
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(file.Write("x\n", false));
  EXPECT_EQ(Slurp(path), "x\n") << "no carriage return, no line end added, written at once";
  EXPECT_TRUE(file.Write("y", false));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Write("late", false));
  EXPECT_EQ(Slurp(path), "x\ny");

  EXPECT_TRUE(file.Append());
  EXPECT_TRUE(file.Write("\r\nz", false));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(Slurp(path), "x\ny\r\nz");

  EXPECT_TRUE(file.Rewrite());
  EXPECT_EQ(Slurp(path), "") << "rewrite empties the file";
  EXPECT_EQ(file.Readln(false), "") << "not reading";
  EXPECT_FALSE(file.eof());

  ASSERT_TRUE(file.Reset());
  EXPECT_FALSE(file.Write("r", false)) << "not writing";
}

// On a disk that fills up, a write that does not reach the file whole answers false, and so does
// the close after it; a write that fits still answers true.
TEST_F(TextFileTest, AFullDiskFailsTheWriteAndTheClose) {
  const std::string path = folder / "full.txt";
  folder.Write("full.txt", "old");
  struct Case {
    const char* what;
    std::string text;
    bool answers;
  } cases[] = {
      {"500 KB", std::string(500 * 1024, 'w'), false},
      {"a line that fits", "a line\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool raw : {false, true}) {
      EXPECT_EQ(testing::RunOnFullDisk(4096,
                                       [&] {
                                         TextFile writer("w");
                                         writer.Assign(path);
                                         if (!writer.Rewrite()) return false;
                                         const bool wrote = writer.Write(c.text, raw);
                                         const bool closed = writer.Close();
                                         return wrote == c.answers && closed == c.answers;
                                       }),
                std::optional<bool>(true));
    }
  }
}

// The narrow code page is UTF-8 here: a conversion turns malformed bytes into U+FFFD, and raw
// calls pass the bytes unchanged.
TEST_F(TextFileTest, RawCallsSkipTheCodePageConversion) {
  const std::string path = folder / "bytes.txt";
  file.Assign(path);
  file.Rewrite();
  file.Write("\xC3\xA9|\xFF|", false);
  file.Write("\xC3\xA9|\xFF\n", true);
  EXPECT_EQ(Slurp(path), "\xC3\xA9|\xEF\xBF\xBD|\xC3\xA9|\xFF\n");
  file.Reset();
  EXPECT_EQ(file.Readln(true), "\xC3\xA9|\xEF\xBF\xBD|\xC3\xA9|\xFF");
  file.Reset();
  EXPECT_EQ(file.Readln(false), "\xC3\xA9|\xEF\xBF\xBD|\xC3\xA9|\xEF\xBF\xBD");
}

TEST_F(TextFileTest, MissingAndEmptyPathsOpenNothing) {
  struct Case {
    const char* name;
    std::string path;
  };
  // A text holding NUL names no file, though a file stands at the text before the NUL.
  folder.Write("nul", "kept");
  const Case cases[] = {{"missing", folder / "missing.txt"},
                        {"empty", ""},
                        {"holding NUL", folder / std::string("nul\0tail.txt", 12)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile missing("m");
    EXPECT_FALSE(missing.Assign(c.path));
    EXPECT_FALSE(missing.Reset());
    EXPECT_FALSE(missing.Append());
    EXPECT_FALSE(missing.Write("x", false));
    EXPECT_EQ(missing.Readln(false), "");
    EXPECT_TRUE(missing.eof());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "missing.txt")) << "append creates nothing";
  TextFile nul("n");
  nul.Assign(folder / std::string("nul\0tail.txt", 12));
  EXPECT_FALSE(nul.Rewrite()) << "nothing could be opened";
  EXPECT_FALSE(nul.Write("x", false));
  EXPECT_EQ(Slurp(folder / "nul"), "kept");
}

// A folder, and a file whose reads fail, never reach an end of file of their own: reading
// them must still end, or a script reading until eof loops for ever. A FIFO, whose open would
// wait for a writer for ever, and a device are not opened at all.
TEST_F(TextFileTest, UnreadableFilesEndAtOnce) {
  ASSERT_EQ(::mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"a folder", folder.path()}, {"a folder, with \\", folder.path() + "\\"},
               {"reads fail", "/proc/self/mem"}, {"a FIFO", folder / "pipe.txt"}, {"a device", "/dev/zero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile unreadable("u");
    EXPECT_TRUE(unreadable.Assign(c.path)) << "it exists";
    EXPECT_TRUE(unreadable.Reset());
    int reads = 0;
    while (!unreadable.eof() && reads < 10) {
      unreadable.Readln(false);
      ++reads;
    }
    EXPECT_TRUE(unreadable.eof());
    EXPECT_LE(reads, 1);
    EXPECT_EQ(unreadable.Readln(false), "");
    unreadable.Seekln(INT_MAX);  // returns at once
    EXPECT_TRUE(unreadable.eof());
  }
  for (const std::string& path : {folder.path(), folder / "pipe.txt", std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    TextFile notAFile("d");
    notAFile.Assign(path);
    EXPECT_TRUE(notAFile.Append()) << "it exists";
    EXPECT_FALSE(notAFile.Write("x", false)) << "but it does not open for writing";
    EXPECT_FALSE(notAFile.Rewrite()) << "nor for writing anew";
    EXPECT_FALSE(notAFile.Write("x", false));
  }
  struct stat st {};
  ASSERT_EQ(::lstat((folder / "pipe.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is still there";
}

TEST_F(TextFileTest, AssignStopsReadingAndClosesOnlyForAnotherPath) {
  folder.Write("other.txt", "other\n");
  OpenToRead("1\n2\n");
  EXPECT_EQ(file.Readln(false), "1");
  EXPECT_TRUE(file.Assign(folder / "in.txt"));
  EXPECT_EQ(file.Readln(false), "") << "reading stopped";
  EXPECT_FALSE(file.eof()) << "the same path keeps the file open";
  EXPECT_FALSE(file.Seekln(1));
  ASSERT_TRUE(file.Reset());
  EXPECT_EQ(file.Readln(false), "1") << "a reset reads from the top";

  // Either separator names the file.
  EXPECT_TRUE(file.Assign(folder.path() + "\\other.txt"));
  EXPECT_TRUE(file.eof()) << "another path closes the file";
  ASSERT_TRUE(file.Reset());
  EXPECT_EQ(file.Readln(false), "other");
  EXPECT_EQ(file.path(), folder.path() + "\\other.txt");
}

}  // namespace
}  // namespace duvo3
