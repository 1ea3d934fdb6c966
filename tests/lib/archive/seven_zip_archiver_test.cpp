#include "lib/archive/seven_zip_archiver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "lib/archive/archive_texts.h"
#include "archive_test_support.h"
#include "lib/base/full_disk.h"

namespace duvo3 {
namespace {

using test::ReadFile;
using test::Run7zz;
using test::WriteFile;

// Runs `call` and gives the text of the Error it threw, or "" when it did not throw.
template <typename Call>
std::string ThrownText(Call&& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.text();
  }
  return std::string();
}

std::set<std::string> AsSet(const std::vector<std::string>& items) { return {items.begin(), items.end()}; }

class SevenZipArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::Have7zz()) << "7zz (package 7zip) is needed to make the fixtures";
    WriteFile(dir / "site/index.html", "<html>index</html>");
    WriteFile(dir / "site/css/a.css", "body{}");
    std::filesystem::create_directories(dir / "site/img");
  }

  // 7zz "a" with the arguments, run in the scratch folder; the archive's path.
  std::string Make(const std::string& name, std::initializer_list<std::string> more) {
    std::vector<std::string> args{"a", name};
    args.insert(args.end(), more);
    std::vector<std::string> argv{"7zz"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("-bso0");
    argv.push_back("-bsp0");
    EXPECT_EQ(test::RunIn(dir.path(), argv), 0) << name;
    return dir / name;
  }

  test::ScratchDir dir;
};

TEST_F(SevenZipArchiverTest, LoadsTheSystemLibraryAndRefusesOthers) {
  EXPECT_NO_THROW(SevenZipArchiver());

  struct Case {
    std::vector<std::string> candidates;
    const char* text;
  };
  const Case cases[] = {
      {{FAKE_7Z_OLD_LAYOUT}, kArchiveLibraryLayout},
      {{FAKE_7Z_NO_MODULE_PROP}, kArchiveLibraryLayout},
      {{FAKE_7Z_NO_CREATE_OBJECT}, kArchiveNoCreateObject},
      {{dir / "missing/7z.so"}, kArchiveCannotLoadLibrary},
      // Relative paths are never tried, even when the file exists from the current folder.
      {{"7z.so", "./7z.so"}, kArchiveCannotLoadLibrary},
      {{dir / "site/index.html"}, kArchiveCannotLoadLibrary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.candidates.front());
    EXPECT_EQ(ThrownText([&] { SevenZipArchiver archiver(c.candidates); }), c.text);
  }
}

TEST_F(SevenZipArchiverTest, TheLibraryFolderComesFirst) {
  std::filesystem::create_directories(dir / "lib");
  std::filesystem::copy_file(FAKE_7Z_OLD_LAYOUT, dir / "lib/7z.so");
  const std::string library_folder = dir / "lib/";
  EXPECT_EQ(ThrownText([&] { SevenZipArchiver archiver(library_folder); }), kArchiveLibraryLayout);
}

TEST_F(SevenZipArchiverTest, CompressListAndExtractAFolder) {
  // A time and a mode that the round trip must keep.
  const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  std::filesystem::last_write_time(dir / "site/index.html", written);
  std::filesystem::permissions(dir / "site/index.html",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_read);
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.Compress(dir / "site.7z", "CLSID_CFormat7z", dir / "site"));
  EXPECT_EQ(Run7zz(dir.path(), {"t", "site.7z"}), 0);

  EXPECT_EQ(AsSet(archiver.ListItems(dir / "site.7z", "CLSID_CFormat7z")),
            (std::set<std::string>{"site", "site/css", "site/css/a.css", "site/img", "site/index.html"}));

  ASSERT_TRUE(archiver.Extract(dir / "site.7z", "CLSID_CFormat7z", dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out/site/index.html"), "<html>index</html>");
  EXPECT_EQ(ReadFile(dir / "out/site/css/a.css"), "body{}");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "out/site/img"));
  const auto difference = std::filesystem::last_write_time(dir / "out/site/index.html") - written;
  EXPECT_LT(std::chrono::abs(difference), std::chrono::microseconds(1));
  EXPECT_EQ(std::filesystem::status(dir / "out/site/index.html").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);

  // A single file becomes one item with its own name; backslashes separate as well.
  ASSERT_TRUE(archiver.Compress(dir / "one.zip", "CLSID_CFormatZip", dir.path() + "\\site\\index.html"));
  EXPECT_EQ(archiver.ListItems(dir / "one.zip", "CLSID_CFormatZip"), std::vector<std::string>{"index.html"});
}

TEST_F(SevenZipArchiverTest, CompressFailures) {
  SevenZipArchiver archiver;
  WriteFile(dir / "exists.7z", "x");
  std::filesystem::create_directories(dir / "folder.7z");
  struct Case {
    std::string archive;
    std::string format;
    std::string source;
    const char* text;
  };
  // A file that stands at the path is replaced only by a whole archive: these keep it.
  const Case cases[] = {
      {dir / "folder.7z", "CLSID_CFormat7z", dir / "site", kArchiveCannotCreateFile},
      {dir / "exists.7z", "CLSID_CFormat7z", dir / "missing", kArchiveCannotFindFile},
      {dir / "exists.7z", "CLSID_CFormat7Z", dir / "site", kArchiveUnsupportedFormatName},
      {dir / "exists.7z", "CLSID_CFormatRar", dir / "site", kArchiveNoClassObject},  // no writer for it
      {dir / "no/such/folder/d.7z", "CLSID_CFormat7z", dir / "site", kArchiveCannotCreateFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(ThrownText([&] { archiver.Compress(c.archive, c.format, c.source); }), c.text);
  }
  EXPECT_EQ(ReadFile(dir / "exists.7z"), "x");
}

// Over an archive that stands at the path, the new one is written beside it and takes its place
// only when whole, with the old one's mode: a disk that fills up, or a source file that cannot
// be read, leaves the old archive as it was and nothing else in its folder.
TEST_F(SevenZipArchiverTest, AFailedCompressionKeepsTheOldArchive) {
  const std::string old_archive = Make("kept/old.7z", {"site"});
  std::filesystem::permissions(old_archive, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                std::filesystem::perms::group_read);
  const std::string old_bytes = ReadFile(old_archive);
  // Bytes that do not compress, so that the new archive is larger than the disk allows.
  std::string noise(256 * 1024, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(dir / "large/noise.bin", noise);
  WriteFile(dir / "locked-site/a.txt", "a");
  WriteFile(dir / "locked-site/locked.txt", "secret");
  std::filesystem::permissions(dir / "locked-site/locked.txt", std::filesystem::perms::none);
  for (const std::string& folder : {dir.path(), dir / "kept", dir / "large", dir / "locked-site"}) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
  }
  struct Case {
    const char* name;
    std::string source;
    rlim_t file_size_limit;
    const char* text;
  } cases[] = {
      {"a full disk", dir / "large", 64 * 1024, kArchiveUpdateError},
      {"a source file that cannot be read", dir / "locked-site", RLIM_INFINITY, kArchiveSourceFilesFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<bool> failed_as_told = testing::RunOnFullDisk(c.file_size_limit, [&] {
      // A child process that gives up root rights, for which no permission bit counts.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return false;
      SevenZipArchiver archiver;
      return ThrownText([&] { archiver.Compress(old_archive, "CLSID_CFormat7z", c.source); }) == c.text;
    });
    EXPECT_EQ(failed_as_told, std::optional<bool>(true));
    EXPECT_EQ(ReadFile(old_archive), old_bytes);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "kept")) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"old.7z"});
  }

  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.Compress(old_archive, "CLSID_CFormat7z", dir / "site/css"));
  EXPECT_EQ(AsSet(archiver.ListItems(old_archive, "CLSID_CFormat7z")), (std::set<std::string>{"css", "css/a.css"}));
  EXPECT_EQ(std::filesystem::status(old_archive).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
}

// An archive that holds a file "a" and an "a/b" cannot be extracted whole, whichever comes first.
// The conflict is found before any file takes its name, so the folder keeps what stood in it.
TEST_F(SevenZipArchiverTest, AFileAndAFolderOfOneNameChangeNothing) {
  WriteFile(dir / "one/x.txt", "new x");
  WriteFile(dir / "one/a", "file a");
  WriteFile(dir / "two/a/b", "b");
  struct Case {
    const char* archive;
    std::vector<std::pair<std::string, std::string>> adds;  // folder, item, in the order added
    std::vector<std::string> items;
  } cases[] = {
      {"file-first.7z", {{"one", "x.txt"}, {"one", "a"}, {"two", "a/b"}}, {"x.txt", "a", "a/b"}},
      {"folder-first.7z", {{"one", "x.txt"}, {"two", "a/b"}, {"one", "a"}}, {"x.txt", "a/b", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    for (const auto& [folder, item] : c.adds) ASSERT_EQ(Run7zz(dir / folder, {"a", dir / c.archive, item}), 0);
    SevenZipArchiver archiver;
    // x.txt comes before the conflict, so it would have taken its name by then.
    ASSERT_EQ(archiver.ListItems(dir / c.archive, "CLSID_CFormat7z"), c.items);
    const std::string out = dir / (std::string("out-") + c.archive);
    WriteFile(out + "/x.txt", "old x");
    EXPECT_EQ(ThrownText([&] { archiver.Extract(dir / c.archive, "CLSID_CFormat7z", out); }), kArchiveExtractError);
    EXPECT_EQ(ReadFile(out + "/x.txt"), "old x");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) left.insert(entry.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"x.txt"});
  }
}

TEST_F(SevenZipArchiverTest, ASourceFileThatCannotBeOpenedIsLeftOutAndReported) {
  WriteFile(dir / "site/locked.txt", "secret");
  std::filesystem::permissions(dir / "site/locked.txt", std::filesystem::perms::none);
  for (const std::string& folder : {dir.path(), dir / "site", dir / "site/css", dir / "site/img"}) {
    std::filesystem::permissions(folder, std::filesystem::perms::all);
  }
  // Runs in a child process that gives up root rights, for which no permission bit counts.
  auto compress_without_rights = [&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
    SevenZipArchiver archiver;
    if (ThrownText([&] { archiver.Compress(dir / "site.7z", "CLSID_CFormat7z", dir / "site"); }) !=
        kArchiveSourceFilesFailed) {
      std::_Exit(3);
    }
    std::vector<std::string> items = archiver.ListItems(dir / "site.7z", "CLSID_CFormat7z");
    const bool written = std::count(items.begin(), items.end(), "site/index.html") == 1;
    const bool left_out = std::count(items.begin(), items.end(), "site/locked.txt") == 0;
    std::_Exit(written && left_out ? 0 : 4);
  };
  // The fast style forks without running the test again, so the child works in this fixture's
  // folder and the parent removes it.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(compress_without_rights(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SevenZipArchiverTest, PasswordsForPlainContentAndHeaderEncryptedArchives) {
  WriteFile(dir / "note.txt", "hello");
  WriteFile(dir / "deep/er/more.txt", std::string(3000, 'm'));
  const std::string plain = Make("plain.7z", {"note.txt", "deep"});
  const std::string content = Make("content.7z", {"note.txt", "deep", "-psecret"});
  // Each item on its own, so an item after the first one's failure still gets its turn.
  const std::string loose = Make("loose.7z", {"note.txt", "deep", "-psecret", "-ms=off"});
  const std::string header = Make("header.7z", {"note.txt", "deep", "-psecret", "-mhe=on"});
  // A plain note.txt that is written before the encrypted item comes.
  Make("mixed.7z", {"note.txt"});
  const std::string mixed = Make("mixed.7z", {"deep", "-psecret"});
  constexpr const char* kRefused = "false";  // the call answers false and nothing it wrote stays

  struct Case {
    std::string archive;
    std::string password;
    std::string extract;  // "hello", kRefused or the thrown text
    bool lists;
  };
  const Case cases[] = {
      {plain, "secret", "hello", true},
      {plain, "wrong", "hello", true},
      {plain, "", "hello", true},
      {content, "secret", "hello", true},
      {content, "wrong", kRefused, true},
      {loose, "wrong", kRefused, true},
      {loose, "secret", "hello", true},
      {mixed, "wrong", kRefused, true},
      {mixed, "secret", "hello", true},
      {content, "", kArchiveExtractError, true},  // no password: the library is told to abort
      {header, "secret", "hello", true},
      {header, "wrong", kArchiveNotAnArchive, false},
      {header, "", kArchiveNotAnArchive, false},
  };
  const std::vector<std::string> items = {"deep", "deep/er", "deep/er/more.txt", "note.txt"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " with password '" + c.password + "'");
    SevenZipArchiver archiver;
    const std::string out = dir / ("out" + std::to_string(n++));
    // What stood in the output folder before is not the extraction's to remove, nor to replace
    // unless the extraction succeeds.
    WriteFile(out + "/before.txt", "mine");
    WriteFile(out + "/note.txt", "old note");
    bool answer = false;
    std::string thrown = ThrownText([&] { answer = archiver.Extract(c.archive, "CLSID_CFormat7z", out, c.password); });
    if (!thrown.empty() || c.extract == kRefused) {
      if (thrown.empty()) {
        EXPECT_FALSE(answer);
      } else {
        EXPECT_EQ(thrown, c.extract);
      }
      std::set<std::string> left;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        left.insert(std::filesystem::relative(entry.path(), out).string());
      }
      EXPECT_EQ(left, (std::set<std::string>{"before.txt", "note.txt"}));
      EXPECT_EQ(ReadFile(out + "/note.txt"), "old note");
    } else {
      EXPECT_TRUE(answer);
      EXPECT_EQ(ReadFile(out + "/note.txt"), c.extract);
      EXPECT_EQ(ReadFile(out + "/deep/er/more.txt"), std::string(3000, 'm'));
    }
    EXPECT_EQ(ReadFile(out + "/before.txt"), "mine");
    std::string list_error = ThrownText([&] {
      std::vector<std::string> listed = archiver.ListItems(c.archive, "CLSID_CFormat7z", c.password);
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, items);
    });
    EXPECT_EQ(list_error, c.lists ? "" : kArchiveNotAnArchive);
  }
}

TEST_F(SevenZipArchiverTest, CompressWithAPasswordEncrypts) {
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.Compress(dir / "locked.7z", "CLSID_CFormat7z", dir / "site", "p\xC3\xA4ss"));
  EXPECT_EQ(Run7zz(dir.path(), {"t", "locked.7z", "-pp\xC3\xA4ss"}), 0);
  EXPECT_NE(Run7zz(dir.path(), {"t", "locked.7z", "-pother"}), 0);
  ASSERT_TRUE(archiver.Extract(dir / "locked.7z", "CLSID_CFormat7z", dir / "out", "p\xC3\xA4ss"));
  EXPECT_EQ(ReadFile(dir / "out/site/index.html"), "<html>index</html>");
}

TEST_F(SevenZipArchiverTest, DetectsFormats) {
  WriteFile(dir / "note.txt", "hello");
  Make("a.7z", {"note.txt"});
  Make("a.zip", {"note.txt"});
  Make("a.tar", {"note.txt"});
  Make("locked.7z", {"note.txt", "-psecret", "-mhe=on"});

  SevenZipArchiver archiver;
  EXPECT_EQ(archiver.DetectFormat(dir / "a.7z"), "CLSID_CFormat7z");
  EXPECT_EQ(archiver.DetectFormat(dir / "a.zip"), "CLSID_CFormatZip");
  EXPECT_EQ(archiver.DetectFormat(dir / "a.tar"), "CLSID_CFormatTar");
  EXPECT_EQ(archiver.TryFormats(dir / "locked.7z", "secret"), "CLSID_CFormat7z");
  EXPECT_EQ(ThrownText([&] { archiver.DetectFormat(dir / "locked.7z"); }), kArchiveUnsupportedFileFormat);
  EXPECT_EQ(ThrownText([&] { archiver.DetectFormat(dir / "note.txt"); }), kArchiveUnsupportedFileFormat);
  EXPECT_EQ(ThrownText([&] { archiver.DetectFormat(dir / "missing.7z"); }), kArchiveCannotOpenFile);
}

// A file that holds no archive is refused without being read to its end: a terabyte of zeros
// (sparse, so it takes no disk) would take hours to read. The formats that search for their
// archive, and a tar, which takes zeros for its end blocks, read the most before they refuse.
// An archive behind a stub, as a self-extracting program holds one, is still found.
TEST_F(SevenZipArchiverTest, WhatIsNoArchiveIsRefusedWithoutReadingItAll) {
  const std::string huge = dir / "huge.bin";
  WriteFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 40), 0);
  SevenZipArchiver archiver;
  struct Case {
    const char* format;  // "" to detect
    const char* text;
  } cases[] = {
      {"", kArchiveUnsupportedFileFormat},     {"CLSID_CFormat7z", kArchiveNotAnArchive},
      {"CLSID_CFormatZip", kArchiveNotAnArchive}, {"CLSID_CFormatNsis", kArchiveNotAnArchive},
      {"CLSID_CFormatTar", kArchiveNotAnArchive}, {"CLSID_CFormatRar", kArchiveNotAnArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ThrownText([&] {
                if (*c.format) {
                  archiver.ListItems(huge, c.format);
                } else {
                  archiver.DetectFormat(huge);
                }
              }),
              c.text);
    // Far beyond what a refusal takes (a fraction of a second), far below a read of it all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
  std::vector<std::string> installed;
  EXPECT_EQ(ThrownText([&] { archiver.InstallDvoPackage(huge, "CLSID_CFormat7z", dir / "app", "key", installed); }),
            kArchiveNotAnArchive);

  // A real tar is still one; an archive behind 300 KB of a program is found and read.
  WriteFile(dir / "note.txt", "hello");
  Make("note.tar", {"note.txt"});
  Make("note.7z", {"note.txt"});
  EXPECT_EQ(archiver.DetectFormat(dir / "note.tar"), "CLSID_CFormatTar");
  std::string stub(300000, '\0');
  for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<char>((i * 7919) >> 3);
  WriteFile(dir / "setup.bin", stub + ReadFile(dir / "note.7z"));
  EXPECT_EQ(archiver.DetectFormat(dir / "setup.bin"), "CLSID_CFormat7z");
  EXPECT_EQ(archiver.ListItems(dir / "setup.bin", "CLSID_CFormat7z"), std::vector<std::string>{"note.txt"});
}

TEST_F(SevenZipArchiverTest, ExtractsOneItemByIndex) {
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.Compress(dir / "site.7z", "CLSID_CFormat7z", dir / "site"));
  const std::vector<std::string> items = archiver.ListItems(dir / "site.7z", "CLSID_CFormat7z");
  const auto index = std::find(items.begin(), items.end(), "site/css/a.css") - items.begin();
  ASSERT_LT(static_cast<std::size_t>(index), items.size());

  ASSERT_TRUE(archiver.Extract(dir / "site.7z", "CLSID_CFormat7z", dir / "out", static_cast<std::int32_t>(index)));
  EXPECT_EQ(ReadFile(dir / "out/site/css/a.css"), "body{}");
  EXPECT_FALSE(std::filesystem::exists(dir / "out/site/index.html"));

  for (std::int32_t bad : {static_cast<std::int32_t>(items.size()), -2}) {
    EXPECT_EQ(ThrownText([&] { archiver.Extract(dir / "site.7z", "CLSID_CFormat7z", dir / "out", bad); }),
              kArchiveIndexError)
        << bad;
  }
}

TEST_F(SevenZipArchiverTest, AnItemWithoutAPathBecomesContent) {
  WriteFile(dir / "note.txt", "hello");
  Make("note.xz", {"note.txt", "-txz"});
  SevenZipArchiver archiver;
  EXPECT_EQ(archiver.ListItems(dir / "note.xz", "CLSID_CFormatXz"), std::vector<std::string>{""});
  ASSERT_TRUE(archiver.Extract(dir / "note.xz", "CLSID_CFormatXz", dir / "out"));
  EXPECT_EQ(ReadFile(dir / "out/[Content]"), "hello");
}

TEST_F(SevenZipArchiverTest, ItemsThatWouldLeaveTheOutputFolderAreRefused) {
  WriteFile(dir / "victim/x.txt", "from archive");
  WriteFile(dir / "abs/y.txt", "from archive");
  WriteFile(dir / "link/evil.txt", "from archive");
  std::filesystem::create_directories(dir / "work");
  ASSERT_EQ(test::RunIn(dir / "work", {"7zz", "a", "-tzip", "-spf", "../slip.zip", "../victim/x.txt", "-bso0"}), 0);
  ASSERT_EQ(test::RunIn(dir.path(), {"7zz", "a", "-spf", "abs.7z", dir / "abs/y.txt", "-bso0"}), 0);
  Make("link.7z", {"link"});
  WriteFile(dir / "victim/x.txt", "untouched");
  std::filesystem::remove_all(dir / "abs");
  std::filesystem::remove_all(dir / "link");
  std::filesystem::create_directories(dir / "out3");
  std::filesystem::create_directories(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "out3/link");

  struct Case {
    std::string archive;
    std::string format;
    std::string output;
    std::string refused;
  };
  const Case cases[] = {
      {dir / "slip.zip", "CLSID_CFormatZip", dir / "out1", "../victim/x.txt"},
      {dir / "abs.7z", "CLSID_CFormat7z", dir / "out2", dir / "abs/y.txt"},
      {dir / "link.7z", "CLSID_CFormat7z", dir / "out3", "link"},  // the folder item already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    SevenZipArchiver archiver;
    EXPECT_EQ(ThrownText([&] { archiver.Extract(c.archive, c.format, c.output); }), kArchiveExtractError);
    EXPECT_EQ(archiver.refused_items(), std::vector<std::string>{c.refused});
  }
  EXPECT_EQ(ReadFile(dir / "victim/x.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::exists(dir / "abs"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

TEST_F(SevenZipArchiverTest, ProgressArrivesOnTheCallersThread) {
  // Data that does not compress, large enough for several progress steps.
  std::string data(4 << 20, '\0');
  std::uint32_t x = 12345;
  for (char& c : data) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  WriteFile(dir / "big/data.bin", data);

  const std::thread::id caller = std::this_thread::get_id();
  struct Call {
    std::string item;
    double total;
    double completed;
    bool on_caller;
  };
  std::vector<Call> calls;
  ArchiveProgress record = [&](const std::string& item, double total, double completed) {
    calls.push_back({item, total, completed, std::this_thread::get_id() == caller});
  };

  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.Compress(dir / "big.7z", "CLSID_CFormat7z", dir / "big", record));
  ASSERT_FALSE(calls.empty());
  for (const Call& call : calls) EXPECT_TRUE(call.on_caller);

  calls.clear();
  ASSERT_TRUE(archiver.Extract(dir / "big.7z", "CLSID_CFormat7z", dir / "out", record));
  EXPECT_EQ(ReadFile(dir / "out/big/data.bin"), data);
  ASSERT_FALSE(calls.empty());
  EXPECT_GT(calls.front().completed, 0.0);  // the first report of 0 is not passed on
  EXPECT_EQ(calls.back().completed, calls.back().total);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(calls[i].on_caller);
    if (i > 0) {
      EXPECT_LT(calls[i - 1].completed, calls[i].completed);
    }
  }
}

// An archive whose stored data no longer fits its check: the extraction answers false and
// leaves the folder as it was, old files and all, in every format that checks its data; the
// same archive undamaged replaces a read-only file.
TEST_F(SevenZipArchiverTest, ADamagedItemFailsTheExtractionAndChangesNothing) {
  WriteFile(dir / "d/a.txt", std::string(4000, 'A'));
  WriteFile(dir / "d/b.txt", "bbbb");
  WriteFile(dir / "d/new/c.txt", "cccc");
  struct Case {
    const char* name;
    const char* format;
    std::vector<std::string> more;
  } cases[] = {
      {"stored.7z", "CLSID_CFormat7z", {"-mx0"}},
      {"solid.7z", "CLSID_CFormat7z", {"-mx0", "-ms=on"}},
      {"stored.zip", "CLSID_CFormatZip", {"-tzip", "-mx0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"d"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    std::vector<std::string> argv{"7zz", "a", c.name};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("-bso0");
    ASSERT_EQ(test::RunIn(dir.path(), argv), 0);
    std::string bytes = ReadFile(dir / c.name);
    const std::size_t at = bytes.find(std::string(100, 'A'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'Z';
    const std::string damaged = dir / (std::string("damaged-") + c.name);
    WriteFile(damaged, bytes);

    const std::string out = dir / (std::string("out-") + c.name);
    WriteFile(out + "/d/b.txt", "old");
    WriteFile(out + "/d/a.txt", "old a");
    std::filesystem::permissions(out + "/d/b.txt", std::filesystem::perms::owner_read);

    SevenZipArchiver archiver;
    bool answer = true;
    EXPECT_EQ(ThrownText([&] { answer = archiver.Extract(damaged, c.format, out); }), "");
    EXPECT_FALSE(answer);
    EXPECT_EQ(ReadFile(out + "/d/b.txt"), "old");
    EXPECT_EQ(ReadFile(out + "/d/a.txt"), "old a");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
      left.insert(std::filesystem::relative(entry.path(), out).string());
    }
    EXPECT_EQ(left, (std::set<std::string>{"d", "d/a.txt", "d/b.txt"}));

    ASSERT_TRUE(archiver.Extract(dir / c.name, c.format, out));
    EXPECT_EQ(ReadFile(out + "/d/b.txt"), "bbbb");
    EXPECT_EQ(ReadFile(out + "/d/a.txt"), std::string(4000, 'A'));
    EXPECT_EQ(ReadFile(out + "/d/new/c.txt"), "cccc");
  }
}

}  // namespace
}  // namespace duvo3
