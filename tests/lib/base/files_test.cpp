#include "lib/base/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lib/base/error.h"
#include "lib/base/full_disk.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::TempFolder;

bool IsFolderOnDisk(const std::string& path) { return fs::is_directory(path); }
bool IsFileOnDisk(const std::string& path) { return fs::is_regular_file(path); }

TEST(NewGuidText, HasTheShapeAndIsNew) {
  std::string guid = NewGuidText();
  ASSERT_EQ(guid.size(), 32u) << guid;
  for (std::size_t i = 0; i < guid.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(guid[i]);
    ASSERT_TRUE(std::isxdigit(c)) << guid;
    bool third_group = i >= 12 && i < 16;
    if (std::isalpha(c)) {
      EXPECT_EQ(std::islower(c) != 0, third_group) << "position " << i << " of " << guid;
    }
  }
  EXPECT_NE(NewGuidText(), guid);
}

TEST(ParamCountError, TextsByOperatorAndCounts) {
  struct Case {
    int actual, expected;
    std::string op, text;
  } cases[] = {
      {1, 2, "=", "The number of parameters must be 2."},
      {3, 2, "=", "The number of parameters must be 2."},
      {2, 2, "=", "The parameters is invalid."},
      {4, 3, ">", "The number of parameters can not be more than 3."},
      {1, 3, ">", "The parameters is invalid."},
      {0, 1, "<", "The number of parameters can not be less than 1."},
      {5, 1, "<", "The parameters is invalid."},
      {1, 2, "!", "The parameters is invalid."},
  };
  for (auto& c : cases) {
    EXPECT_EQ(ParamCountError(c.actual, c.expected, c.op), c.text)
        << c.actual << c.op << c.expected;
  }
}

TEST(HkeyFromName, ExactNamesOnly) {
  struct Case {
    const char* name;
    Hkey key;
  } cases[] = {
      {"HKEY_CLASSES_ROOT", 0x80000000u},   {"HKEY_CURRENT_USER", 0x80000001u},
      {"HKEY_LOCAL_MACHINE", 0x80000002u},  {"HKEY_USERS", 0x80000003u},
      {"HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKEY_CURRENT_CONFIG", 0x80000005u},
      {"HKEY_DYN_DATA", 0x80000006u},       {"hkey_current_user", 0},
      {"HKEY_CURRENT_USER ", 0},            {"", 0},
  };
  for (auto& c : cases) EXPECT_EQ(HkeyFromName(c.name), c.key) << c.name;
}

TEST(GetExeFolder, IsTheRunningProgramsFolderWithASeparator) {
  std::string folder = GetExeFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_EQ(fs::path(folder + fs::read_symlink("/proc/self/exe").filename().string()),
            fs::read_symlink("/proc/self/exe"));
}

// ---- Version of program files ----

void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A minimal 32-bit PE file with one ".rsrc" section holding a version resource whose file
// version is 9.9.9.9 and whose product version is the one given.
std::string MakePeFile(std::uint32_t product_ms, std::uint32_t product_ls, bool with_resources) {
  std::string b(0x400, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44, opt = coff + 20, sections = opt + 224, rsrc = 0x200;
  Put16(b, coff, 0x14C);
  Put16(b, coff + 2, 1);
  Put16(b, coff + 16, 224);
  Put16(b, opt, 0x10B);
  Put32(b, opt + 92, 16);
  if (with_resources) {
    Put32(b, opt + 96 + 16, 0x1000);
    Put32(b, opt + 96 + 20, 0xB4);
  }
  b.replace(sections, 5, ".rsrc");
  Put32(b, sections + 8, 0xB4);
  Put32(b, sections + 12, 0x1000);
  Put32(b, sections + 16, 0x200);
  Put32(b, sections + 20, rsrc);
  // Directories: type 16 (version) -> name 1 -> language 0x409 -> data entry.
  Put16(b, rsrc + 0x0E, 1);
  Put32(b, rsrc + 0x10, 16);
  Put32(b, rsrc + 0x14, 0x80000000u | 0x18);
  Put16(b, rsrc + 0x18 + 0x0E, 1);
  Put32(b, rsrc + 0x28, 1);
  Put32(b, rsrc + 0x2C, 0x80000000u | 0x30);
  Put16(b, rsrc + 0x30 + 0x0E, 1);
  Put32(b, rsrc + 0x40, 0x409);
  Put32(b, rsrc + 0x44, 0x48);
  Put32(b, rsrc + 0x48, 0x1000 + 0x58);
  Put32(b, rsrc + 0x4C, 92);
  // VS_VERSIONINFO with its key, padding and fixed part.
  const std::size_t info = rsrc + 0x58;
  Put16(b, info, 92);
  Put16(b, info + 2, 52);
  const char key[] = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < sizeof key - 1; ++i) b[info + 6 + 2 * i] = key[i];
  const std::size_t fixed = info + 40;
  Put32(b, fixed, 0xFEEF04BD);
  Put32(b, fixed + 4, 0x00010000);
  Put32(b, fixed + 8, 0x00090009);
  Put32(b, fixed + 12, 0x00090009);
  Put32(b, fixed + 16, product_ms);
  Put32(b, fixed + 20, product_ls);
  return b;
}

TEST(FileVersionText, ReadsTheProductVersionOfProgramFiles) {
  TempFolder dir;
  std::string pe = MakePeFile(0x0001000C, 0x00220004, true);
  dir.Write("app.exe", pe);
  dir.Write("bare.exe", MakePeFile(0x00010002, 0x00030004, false));
  dir.Write("cut.exe", pe.substr(0, 0x230));
  dir.Write("text.txt", "MZ but not much else");
  struct Case {
    std::string path, version;
  } cases[] = {
      {dir / "app.exe", "1.12.34.4"},
      {dir / "bare.exe", ""},
      {dir / "cut.exe", ""},
      {dir / "text.txt", ""},
      {dir / "missing.exe", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(FileVersionText(c.path), c.version) << c.path;
}

TEST(FileVersionText, CutOrCorruptProgramFilesGiveNoVersion) {
  // Every header field is an offset into the file; none may lead a read past its end.
  TempFolder dir;
  const std::string pe = MakePeFile(0x00010002, 0x00030004, true);
  for (std::size_t size = 0; size < pe.size(); size += 2) {
    dir.Write("cut.exe", pe.substr(0, size));
    std::string version = FileVersionText(dir / "cut.exe");
    EXPECT_TRUE(version.empty() || version == "1.2.3.4") << size;
  }
  for (std::size_t at = 0x3C; at < 0x2B4; at += 1) {
    std::string broken = pe;
    broken[at] = static_cast<char>(0xFF);
    dir.Write("broken.exe", broken);
    FileVersionText(dir / "broken.exe");  // must simply not crash
  }
}

TEST(FileVersionText, TheRunningProgramGivesItsOwnVersion) {
  std::string version = FileVersionText(fs::read_symlink("/proc/self/exe").string());
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << version;
}

// ---- Existence and folders ----

TEST(Existence, FilesFoldersAndMissingPaths) {
  TempFolder dir;
  dir.Write("f.txt", "x");
  fs::create_directory(dir / "sub");
  struct Case {
    std::string path;
    bool exists, can_open;
  } cases[] = {
      {dir / "f.txt", true, true},
      {dir.path() + "\\f.txt", true, true},
      {dir / "sub", true, false},
      {dir / "missing", false, false},
      {"", false, false},
  };
  for (auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
    EXPECT_EQ(CanOpenFile(c.path), c.can_open) << c.path;
  }
}

// A file's creation time is its birth time where the file system keeps one, and stays so when
// its status changes later (a chmod moves the change time, which stood in for it before).
TEST(CreationTime, IsTheBirthTimeWhereTheFileSystemKeepsOne) {
  TempFolder dir;
  const std::string path = dir / "born.txt";
  dir.Write("born.txt", "x");
  struct statx extended {};
  ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &extended), 0);
  const bool keeps_birth = (extended.stx_mask & STATX_BTIME) != 0;
  // The change time moves on only once the clock the file system stamps with has.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const timespec made = info.st_ctim;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(::chmod(path.c_str(), (i % 2) ? 0600 : 0640), 0);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    if (info.st_ctim.tv_sec != made.tv_sec || info.st_ctim.tv_nsec != made.tv_nsec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(info.st_ctim.tv_sec == made.tv_sec && info.st_ctim.tv_nsec == made.tv_nsec);

  const timespec created = CreationTime(path, info);
  if (keeps_birth) {
    EXPECT_EQ(created.tv_sec, extended.stx_btime.tv_sec);
    EXPECT_EQ(created.tv_nsec, static_cast<long>(extended.stx_btime.tv_nsec));
    EXPECT_FALSE(created.tv_sec == info.st_ctim.tv_sec && created.tv_nsec == info.st_ctim.tv_nsec);
  } else {
    EXPECT_EQ(created.tv_sec, info.st_ctim.tv_sec);
    EXPECT_EQ(created.tv_nsec, info.st_ctim.tv_nsec);
  }
  // Through a link, the time of the file it names.
  fs::create_symlink(path, dir / "link.txt");
  const timespec through = CreationTime(dir / "link.txt", info);
  EXPECT_EQ(through.tv_sec, created.tv_sec);
  EXPECT_EQ(through.tv_nsec, created.tv_nsec);
}

TEST(MakeDirs, CreatesEveryMissingFolderAndReportsTheLastMkdir) {
  TempFolder dir;
  EXPECT_TRUE(MakeDirs(dir / "a/b/c"));
  EXPECT_TRUE(IsFolderOnDisk(dir / "a/b/c"));
  EXPECT_FALSE(MakeDirs(dir / "a/b/c"));  // exists already

  EXPECT_FALSE(MakeDirs(dir / "t/u/"));  // the trailing separator repeats the last mkdir
  EXPECT_TRUE(IsFolderOnDisk(dir / "t/u"));

  EXPECT_TRUE(MakeDirs(dir.path() + "\\w\\x"));  // backslashes are separators
  EXPECT_TRUE(IsFolderOnDisk(dir / "w/x"));

  dir.Write("file", "");
  EXPECT_FALSE(MakeDirs(dir / "file/below"));  // a file in the way
  EXPECT_FALSE(MakeDirs(""));
}

TEST(EnsureFolder, FolderFileAndMissing) {
  TempFolder dir;
  dir.Write("f.txt", "");
  EXPECT_TRUE(EnsureFolder(dir.path()));
  EXPECT_FALSE(EnsureFolder(dir / "f.txt"));
  EXPECT_TRUE(EnsureFolder(dir / "n/m"));
  EXPECT_TRUE(IsFolderOnDisk(dir / "n/m"));
}

TEST(CreatePathOnDisk, TheLastPartDecidesBetweenFileAndFolder) {
  TempFolder dir;
  dir.Write("kept.txt", "content");
  struct Case {
    std::string relative;
    bool file;  // else a folder
  } cases[] = {
      {"d1/d2/new.txt", true},
      {"d3\\sub.d\\leaf", false},   // a dot in a folder name does not make a file
      {".config/app", false},
      {"d4/.hidden", true},
      {"plain/folder/", false},
  };
  for (auto& c : cases) {
    std::string path = dir / c.relative;
    EXPECT_TRUE(CreatePathOnDisk(path)) << c.relative;
    std::string disk = path;
    std::replace(disk.begin(), disk.end(), '\\', '/');
    if (c.file) {
      EXPECT_TRUE(IsFileOnDisk(disk)) << c.relative;
      EXPECT_EQ(fs::file_size(disk), 0u);
    } else {
      EXPECT_TRUE(IsFolderOnDisk(disk)) << c.relative;
    }
  }
  EXPECT_TRUE(CreatePathOnDisk(dir / "kept.txt"));
  EXPECT_EQ(Slurp(dir / "kept.txt"), "content");
  EXPECT_FALSE(CreatePathOnDisk(dir / "kept.txt/below.txt"));
}

TEST(RecreateFileOnDisk, EmptiesAnExistingFile) {
  TempFolder dir;
  dir.Write("log.txt", "old");
  EXPECT_TRUE(RecreateFileOnDisk(dir / "log.txt"));
  EXPECT_EQ(fs::file_size(dir / "log.txt"), 0u);
  EXPECT_TRUE(RecreateFileOnDisk(dir / "new/one.txt"));
  EXPECT_TRUE(IsFileOnDisk(dir / "new/one.txt"));
}

TEST(CreateFilePathOnDisk, NeedsADotAndMakesTheParent) {
  TempFolder dir;
  EXPECT_FALSE(CreateFilePathOnDisk(""));
  EXPECT_FALSE(CreateFilePathOnDisk("nodot/name"));
  EXPECT_FALSE(FileExists("nodot"));
  EXPECT_TRUE(CreateFilePathOnDisk(dir / "p/q/r.bin"));
  EXPECT_TRUE(IsFileOnDisk(dir / "p/q/r.bin"));
}

TEST(PrepareNewFilePath, LeavesNothingBehind) {
  TempFolder dir;
  dir.Write("old.txt", "existing");
  EXPECT_TRUE(PrepareNewFilePath(dir / "old.txt"));
  EXPECT_FALSE(FileExists(dir / "old.txt"));
  EXPECT_TRUE(PrepareNewFilePath(dir / "made/for/it.zip"));
  EXPECT_TRUE(IsFolderOnDisk(dir / "made/for"));
  EXPECT_FALSE(FileExists(dir / "made/for/it.zip"));
  EXPECT_FALSE(PrepareNewFilePath("nodot/name"));
}

// ---- Listings ----

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("top.txt", "1");
    dir_.Write("sub/mid.txt", "2");
    dir_.Write("sub/deeper/low.txt", "3");
    fs::create_directory(dir_ / "empty");
    // A link back up the tree: following it would never end.
    fs::create_directory_symlink(dir_.path(), dir_ / "sub/loop");
  }
  TempFolder dir_;
};

TEST_F(Listing, PathsListFoldersBeforeTheirContentAndDoNotFollowLinks) {
  std::vector<std::string> paths;
  ListPathsRecursive(dir_.path(), paths);
  const std::string& d = dir_.path();
  std::set<std::string> expected = {d + "/top.txt", d + "/sub", d + "/sub/mid.txt",
                                    d + "/sub/deeper", d + "/sub/deeper/low.txt", d + "/empty",
                                    d + "/sub/loop"};
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected);
  EXPECT_EQ(paths.size(), expected.size());
  auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p); };
  EXPECT_LT(at(d + "/sub"), at(d + "/sub/mid.txt"));
  EXPECT_LT(at(d + "/sub/deeper"), at(d + "/sub/deeper/low.txt"));
}

TEST_F(Listing, FilesComeWithTheFolderThatHoldsThem) {
  std::vector<std::vector<std::string>> files;
  ListFilesRecursive(dir_.path(), files);
  const std::string& d = dir_.path();
  std::set<std::vector<std::string>> expected = {
      {d, "top.txt"}, {d + "/sub", "mid.txt"}, {d + "/sub/deeper", "low.txt"}};
  EXPECT_EQ(std::set<std::vector<std::string>>(files.begin(), files.end()), expected);
  EXPECT_EQ(files.size(), expected.size());
}

TEST_F(Listing, AFolderThatCannotBeListedThrowsAndKeepsWhatWasAppended) {
  std::vector<std::string> paths = {"before"};
  try {
    ListPathsRecursive(dir_ / "missing", paths);
    FAIL() << "no exception";
  } catch (const Error& error) {
    EXPECT_EQ(error.text(), "can not match the folder path");
  }
  EXPECT_EQ(paths, std::vector<std::string>{"before"});

  std::vector<std::vector<std::string>> files;
  EXPECT_THROW(ListFilesRecursive(dir_ / "top.txt", files), Error);
}

// ---- Whole files ----

TEST(WholeFiles, ReadAndWriteKeepEveryByte) {
  TempFolder dir;
  const std::string bytes("a\0b\r\nc\xFF", 7);
  std::string path = dir / "data.bin";
  EXPECT_TRUE(WriteFileText(path, bytes, "1"));
  EXPECT_EQ(ReadFileText(path), bytes);
  EXPECT_EQ(ReadFileBytes(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  struct Step {
    std::string content, mode, after;
  } steps[] = {
      {"more", "0", bytes + "more"},
      {"new", "1", "new"},
      {"x", "0", "newx"},
      {"reset", "", "reset"},
      {"again", "append", "again"},
  };
  for (auto& s : steps) {
    EXPECT_TRUE(WriteFileText(path, s.content, s.mode)) << s.mode;
    EXPECT_EQ(ReadFileText(path), s.after) << s.mode;
  }

  EXPECT_FALSE(WriteFileText(dir / "missing/folder.txt", "x", "1"));
  EXPECT_EQ(ReadFileText(dir / "missing.txt"), "");
  EXPECT_TRUE(ReadFileBytes(dir / "missing.txt").empty());
  EXPECT_EQ(ReadFileText(dir.path()), "");
}

// The names in the folder: a failed write leaves no temporary file behind.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A disk that fills up in the middle of a write: the answer is false and the file keeps its old
// content whole, whether it was being replaced or appended to.
TEST(WholeFiles, AFullDiskKeepsTheOldContent) {
  TempFolder dir;
  const std::string old_text(5000, 'o');
  const std::string big(100 * 1024, 'n');
  struct Case {
    const char* what;
    std::string mode;
    std::string content;
    bool fits;
    std::string after;
  } cases[] = {
      {"replace", "1", big, false, old_text},
      {"replace, empty mode", "", big, false, old_text},
      {"append", "0", big, false, old_text},
      {"replace that fits", "1", "short", true, "short"},
      {"append that fits", "0", "+", true, old_text + "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "data.txt";
    ASSERT_TRUE(WriteFileText(path, old_text, "1"));
    EXPECT_EQ(testing::RunOnFullDisk(24 * 1024, [&] { return WriteFileText(path, c.content, c.mode); }), c.fits);
    EXPECT_EQ(ReadFileText(path), c.after);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"data.txt"});
  }
  // A new file that does not fit is not made at all.
  EXPECT_EQ(testing::RunOnFullDisk(24 * 1024, [&] { return WriteFileText(dir / "new.txt", big, "1"); }), false);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"data.txt"});
}

// A replaced file is still the same file to everything that knew it: its mode, the link that
// named it and its other hard links.
TEST(WholeFiles, ReplacingKeepsModeLinksAndHardLinks) {
  TempFolder dir;
  const std::string file = dir / "real.txt";
  ASSERT_TRUE(WriteFileText(file, "old", "1"));
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  fs::create_symlink(file, dir / "link.txt");

  ASSERT_TRUE(WriteFileText(dir / "link.txt", "through the link", "1"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(ReadFileText(file), "through the link");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_hard_link(file, dir / "hard.txt");
  ASSERT_TRUE(WriteFileText(file, "both names", "1"));
  EXPECT_EQ(ReadFileText(dir / "hard.txt"), "both names");
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"hard.txt", "link.txt", "real.txt"}));

  // Another user's file that this user may write, in a sticky folder that lets no one but
  // the file's owner take its name: the file itself is rewritten and stays its owner's. Root
  // passes every such check, so the writer is a child that gives up root's rights (nobody).
  const std::string sticky = dir / "sticky";
  fs::create_directory(sticky);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const std::string shared = sticky + "/shared.txt";
  ASSERT_TRUE(WriteFileText(shared, "theirs", "1"));
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(shared.c_str(), 65533, 65533), 0);
  }
  auto write_as_nobody = [&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    std::_Exit(WriteFileText(shared, "written", "1") ? 0 : 3);
  };
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(write_as_nobody(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadFileText(shared), "written");
  EXPECT_EQ(Names(sticky), std::set<std::string>{"shared.txt"});
  struct stat owned {};
  ASSERT_EQ(::stat(shared.c_str(), &owned), 0);
  EXPECT_EQ(owned.st_uid, ::geteuid() == 0 ? 65533u : ::geteuid());

  // Only regular files are written: no new file takes a folder's place.
  EXPECT_FALSE(WriteFileText(dir.path(), "x", "1"));
  EXPECT_TRUE(fs::is_directory(dir.path()));
}

// A file is read in one block of the size it has, with one byte to spare to see its end, or in
// pieces; the contents around that size and a file that claims no size must come out whole all
// the same.
TEST(WholeFiles, EveryLengthIsReadWholeWhateverTheFileSaysOfItsSize) {
  TempFolder dir;
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                             std::size_t{4097}, std::size_t{65536}, std::size_t{65537}, std::size_t{3} << 20}) {
    SCOPED_TRACE(length);
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 131 + length) & 0xFF);
    const std::string path = dir / ("f" + std::to_string(length));
    ASSERT_TRUE(WriteFileText(path, bytes, "1"));
    EXPECT_EQ(ReadFileText(path), bytes);
    EXPECT_EQ(ReadFileBytes(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

    // In pieces of memory smaller than, as large as and larger than the file: the whole file,
    // its size told once, whatever it says of its size.
    for (std::size_t piece : {std::size_t{1000}, std::size_t{4096}, length, length + 1}) {
      SCOPED_TRACE(piece);
      std::vector<std::uint8_t> room;
      std::string pieces;
      std::vector<std::size_t> told;
      std::size_t shortPieces = 0;
      EXPECT_TRUE(ReadFileInPieces(
          path,
          [&](std::size_t size) {
            told.push_back(size);
            room.assign(piece, 0xEE);
            return std::span<std::uint8_t>(room);
          },
          [&](std::size_t count) {
            if (count < piece) ++shortPieces;
            pieces.append(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(count));
            return true;
          }));
      EXPECT_EQ(told, std::vector<std::size_t>{length});
      EXPECT_EQ(pieces, bytes);
      EXPECT_LE(shortPieces, 1u);  // only the last piece falls short
    }
  }

  // Files under /proc say they hold nothing and hold text.
  const std::string arguments = ReadFileText("/proc/self/cmdline");
  EXPECT_FALSE(arguments.empty());
  EXPECT_EQ(ReadFileBytes("/proc/self/cmdline"), std::vector<std::uint8_t>(arguments.begin(), arguments.end()));
  std::vector<std::uint8_t> room(3);
  std::string read;
  std::size_t told = 1;
  EXPECT_TRUE(ReadFileInPieces(
      "/proc/self/cmdline",
      [&](std::size_t size) {
        told = size;
        return std::span<std::uint8_t>(room);
      },
      [&](std::size_t count) {
        read.append(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(count));
        return true;
      }));
  EXPECT_EQ(told, 0u);
  EXPECT_EQ(read, arguments);

  // Nothing to open: no memory asked for, no bytes. No memory given: nothing read.
  int asked = 0;
  int taken = 0;
  const auto none = [&](std::size_t) {
    ++asked;
    return std::span<std::uint8_t>();
  };
  const auto take = [&](std::size_t) { return ++taken > 0; };
  EXPECT_FALSE(ReadFileInPieces(dir / "missing", none, take));
  EXPECT_FALSE(ReadFileInPieces(dir.path(), none, take));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(ReadFileInPieces(dir / "f1", none, take));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(taken, 0);

  // A taker that says enough ends the reading (a file that grows without end is read no
  // further): ten pieces' worth, three read.
  ASSERT_TRUE(WriteFileText(dir / "long", std::string(10 * 100, 'l'), "1"));
  std::vector<std::uint8_t> piece(100);
  int pieces = 0;
  EXPECT_TRUE(ReadFileInPieces(
      dir / "long", [&](std::size_t) { return std::span<std::uint8_t>(piece); },
      [&](std::size_t) { return ++pieces < 3; }));
  EXPECT_EQ(pieces, 3);
}

// ---- Shell-style operations ----

TEST(ShellOperations, MissingOrEmptySourcesGiveMinusOne) {
  TempFolder dir;
  EXPECT_EQ(ShellDelete(dir / "missing"), -1);
  EXPECT_EQ(ShellDelete(""), -1);
  EXPECT_EQ(ShellMove(dir / "missing", dir / "x"), -1);
  EXPECT_EQ(ShellCopy("", dir / "x"), -1);
  EXPECT_EQ(ShellRename(dir / "missing", dir / "x"), -1);
}

TEST(ShellOperations, CopyMoveRenameAndDeleteTrees) {
  TempFolder dir;
  dir.Write("tree/a.txt", "A");
  dir.Write("tree/in/b.txt", "B");
  fs::create_directory(dir / "into");

  EXPECT_EQ(ShellCopy(dir / "tree", dir / "copy"), 0);
  EXPECT_EQ(Slurp(dir / "copy/in/b.txt"), "B");
  EXPECT_EQ(ShellCopy(dir / "tree/a.txt", dir / "into"), 0);  // into an existing folder
  EXPECT_EQ(Slurp(dir / "into/a.txt"), "A");

  EXPECT_EQ(ShellMove(dir / "copy", dir / "new/parent/moved"), 0);  // parents are made
  EXPECT_FALSE(FileExists(dir / "copy"));
  EXPECT_EQ(Slurp(dir / "new/parent/moved/a.txt"), "A");

  EXPECT_EQ(ShellRename(dir / "into/a.txt", dir.path() + "\\into\\z.txt"), 0);
  EXPECT_EQ(Slurp(dir / "into/z.txt"), "A");

  EXPECT_EQ(ShellDelete(dir / "tree"), 0);
  EXPECT_FALSE(FileExists(dir / "tree"));
}

TEST(ShellOperations, AFolderIsNotCopiedIntoItself) {
  TempFolder dir;
  dir.Write("tree/a.txt", "A");
  EXPECT_NE(ShellCopy(dir / "tree", dir / "tree/inside"), 0);
  EXPECT_NE(ShellCopy(dir / "tree", dir / "tree"), 0);
  EXPECT_FALSE(FileExists(dir / "tree/inside"));
  EXPECT_FALSE(FileExists(dir / "tree/tree"));
  EXPECT_EQ(ShellCopy(dir / "tree", dir / "tree-copy"), 0);  // a sibling whose name starts alike
  EXPECT_EQ(Slurp(dir / "tree-copy/a.txt"), "A");
}

// ---- Masks ----

TEST(MatchStarPattern, UnanchoredPiecesInOrder) {
  struct Case {
    const char* text;
    const char* mask;
    bool match;
  } cases[] = {
      {"abc", "abc", true},
      {"", "*", false},
      {"abc", "", false},
      {"abc", "b", true},            // no anchoring at either end
      {"abc", "***", true},
      {"file.txt", "*.txt", true},
      {"file.txts", "*.txt", true},  // the extension only has to begin there
      {"file.tx", "*.txt", false},
      {"a", "a*", false},            // a trailing star needs a character after the piece start
      {"ab", "a*", true},
      {"ab", "ab*b", true},          // the next piece may overlap all but the first character
      {"axbyc", "a*b*c", true},
      {"acb", "a*b*c", false},
      {"ABC", "b", false},           // case-sensitive
      {"sub/dir/x.js", "sub/*", true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MatchStarPattern(c.text, c.mask), c.match) << c.text << " ~ " << c.mask;
  }
  EXPECT_FALSE(MatchStarPattern(nullptr, "*"));
  EXPECT_TRUE(MatchStarPattern(std::string("index.html"), std::string("*.html")));
}

// One join serves the browser's downloads and the download tasks: the file lands inside the
// folder whatever the server names it, or nowhere.
TEST(DownloadTargetPathTest, TheFileStaysInsideTheFolder) {
  struct Case {
    const char* folder;
    const char* suggested;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"/dl/", "a.txt", "/dl/a.txt"},
      {"/dl", "a.txt", "/dl/a.txt"},
      {"/", "a.txt", "/a.txt"},
      {"/dl//", "a.txt", "/dl//a.txt"},
      {"/dl", "../../x", "/dl/x"},
      {"/dl/", "/etc/x", "/dl/x"},
      {"/dl", "..\\..\\x.exe", "/dl/x.exe"},
      {"/dl", "..", std::nullopt},
      {"/dl", ".", std::nullopt},
      {"/dl", "", std::nullopt},
      {"/dl", "x/", std::nullopt},
      {"/dl", "x/..", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suggested) + " in " + c.folder);
    EXPECT_EQ(DownloadTargetPath(c.folder, c.suggested), c.target);
  }
}

// The number goes where a user reads it as part of the name, never into the extension.
TEST(NumberedFileNameTest, TheNumberGoesBeforeTheExtension) {
  struct Case {
    const char* name;
    int number;
    const char* numbered;
  };
  const Case cases[] = {
      {"a.txt", 1, "a (1).txt"},
      {"a.txt", 12, "a (12).txt"},
      {"README", 1, "README (1)"},
      {".bashrc", 1, ".bashrc (1)"},
      {".config.json", 2, ".config (2).json"},
      {"a.b.c", 1, "a.b (1).c"},
      {"x.tar.gz", 1, "x (1).tar.gz"},
      {"x.tar", 1, "x (1).tar"},
      {"guitar.gz", 1, "guitar (1).gz"},
      {"a.", 1, "a (1)."},
      {"a (1).txt", 1, "a (1) (1).txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberedFileName(c.name, c.number), c.numbered) << c.name << " #" << c.number;
  }
}

// Whatever is already in the folder stays as it was; the new empty file takes the first free
// name, counted from the name asked for.
TEST(CreateFreeFileTest, TakesTheFirstFreeNameAndLeavesTheOthers) {
  struct Case {
    std::vector<std::string> there;
    std::string asked, made;
  };
  const Case cases[] = {
      {{}, "a.txt", "a.txt"},
      {{"a.txt"}, "a.txt", "a (1).txt"},
      {{"a.txt", "a (1).txt"}, "a.txt", "a (2).txt"},
      {{"a.txt", "a (2).txt"}, "a.txt", "a (1).txt"},
      {{"a (1).txt"}, "a.txt", "a.txt"},
      {{"README"}, "README", "README (1)"},
      {{".bashrc"}, ".bashrc", ".bashrc (1)"},
      {{"x.tar.gz"}, "x.tar.gz", "x (1).tar.gz"},
      {{"index.html"}, "index.html", "index (1).html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    TempFolder dir;
    for (const std::string& name : c.there) dir.Write(name, "old " + name);
    EXPECT_EQ(CreateFreeFile(dir / c.asked), std::optional<std::string>(dir / c.made));
    for (const std::string& name : c.there) EXPECT_EQ(Slurp(dir / name), "old " + name);
    EXPECT_TRUE(IsFileOnDisk(dir / c.made));
    EXPECT_EQ(fs::file_size(dir / c.made), 0u);
  }
}

// A folder or a link of the name counts as taken: nothing is made inside it or where it points.
TEST(CreateFreeFileTest, FoldersAndLinksAreTakenNames) {
  TempFolder dir;
  TempFolder elsewhere;
  fs::create_directory(dir / "sub.bin");
  fs::create_symlink(elsewhere / "target.bin", dir / "link.bin");
  EXPECT_EQ(CreateFreeFile(dir / "sub.bin"), std::optional<std::string>(dir / "sub (1).bin"));
  EXPECT_EQ(CreateFreeFile(dir / "link.bin"), std::optional<std::string>(dir / "link (1).bin"));
  EXPECT_TRUE(fs::is_empty(dir / "sub.bin"));
  EXPECT_FALSE(fs::exists(elsewhere / "target.bin"));
}

TEST(CreateFreeFileTest, NothingWithoutAFolderToMakeItIn) {
  TempFolder dir;
  EXPECT_EQ(CreateFreeFile(dir / "missing/a.txt"), std::nullopt);
  EXPECT_EQ(CreateFreeFile(dir.path() + "/"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace duvo3
