#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "lib/archive/archive_texts.h"
#include "lib/archive/seven_zip_archiver.h"
#include "lib/crypto/cipher_key_setting.h"
#include "lib/crypto/ciphers.h"
#include "archive_test_support.h"
#include "lib/base/full_disk.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/staged_files.h"

namespace duvo3 {
namespace {

using test::ReadFile;
using test::WriteFile;

constexpr const char* k7z = "CLSID_CFormat7z";

class DvoPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::Have7zz()) << "7zz (package 7zip) is needed to make the fixtures";
    std::filesystem::create_directories(dir / "tmp");
    environment_.Set("temp", dir / "tmp");
    key_ = kDefaultCipherKeyDefault;
  }

  // Packs the files of `files` (relative path -> content) from their own top folder.
  std::string Pack(const std::string& name, const std::map<std::string, std::string>& files,
                   std::initializer_list<std::string> options = {}) {
    const std::string source = dir / ("src-" + name);
    for (const auto& [path, content] : files) WriteFile(source + "/" + path, content);
    std::vector<std::string> argv{"7zz", "a", dir / name, "*", "-bso0"};
    argv.insert(argv.end(), options);
    EXPECT_EQ(test::RunIn(source, argv), 0);
    return dir / name;
  }

  std::string Decrypted(const std::string& path) {
    std::optional<std::string> plain = BlowfishDecrypt(ReadFile(path), key_, false);
    return plain ? *plain : std::string("<not cipher text>");
  }

  bool TempIsEmpty() { return std::filesystem::is_empty(dir / "tmp"); }

  test::ScratchDir dir;
  std::string key_;
  std::vector<std::string> white_list_;  // the list the installations of this test gather
  ScopedEnvironment environment_;
};

const std::map<std::string, std::string> kApp = {
    {"index.html", "<html>app</html>"},
    {"img/logo.png", "PNGDATA"},
    {"lib/a.js", "var a;"},
    {"json/x.txt", "json text"},
    {"empty.txt", ""},
    {"dvowhitelist", "*.png\r\nlib/*\n"},
};

TEST_F(DvoPackageTest, WhiteListedFilesArePlainAndTheRestEncrypted) {
  for (bool encrypted_package : {false, true}) {
    SCOPED_TRACE(encrypted_package ? "encrypted package" : "plain package");
    white_list_.clear();
    const std::string name = encrypted_package ? "locked.dvo" : "app.dvo";
    const std::string package =
        encrypted_package ? Pack(name, kApp, {"-p" + key_, "-mhe=on"}) : Pack(name, kApp);
    const std::string target = dir / ("target-" + name);

    SevenZipArchiver archiver;
    std::vector<std::string> failed;
    ASSERT_TRUE(archiver.InstallDvoPackage(package, k7z, target, key_, white_list_, &failed));
    EXPECT_TRUE(failed.empty());

    EXPECT_EQ(ReadFile(target + "/img/logo.png"), "PNGDATA");
    EXPECT_EQ(ReadFile(target + "/lib/a.js"), "var a;");
    for (const char* encrypted : {"index.html", "json/x.txt", "dvowhitelist"}) {
      SCOPED_TRACE(encrypted);
      EXPECT_NE(ReadFile(target + "/" + encrypted), kApp.at(encrypted));
      EXPECT_EQ(Decrypted(target + "/" + encrypted), kApp.at(encrypted));
    }
    // An empty file is kept: one block of padding that decrypts to nothing.
    EXPECT_EQ(ReadFile(target + "/empty.txt").size(), 8u);
    EXPECT_EQ(Decrypted(target + "/empty.txt"), "");

    EXPECT_EQ(white_list_, (std::vector<std::string>{"*.png", "lib/*"}));
    EXPECT_TRUE(TempIsEmpty());
  }
}

// A white-listed file is installed with the mode it has in the package, at its first
// installation and over an installed file of another mode; an encrypted one, read only through
// the host, gets a new file's mode.
TEST_F(DvoPackageTest, WhiteListedFilesKeepTheirModeFromThePackage) {
  using std::filesystem::perms;
  const std::string source = dir / "src-modes.dvo";
  struct Item {
    const char* path;
    perms mode;
  };
  const Item items[] = {{"bin/helper", perms(0755)}, {"bin/notes.txt", perms(0640)}, {"index.html", perms(0755)}};
  for (const Item& item : items) {
    WriteFile(source + "/" + item.path, std::string("content of ") + item.path);
    std::filesystem::permissions(source + "/" + item.path, item.mode);
  }
  WriteFile(source + "/dvowhitelist", "bin/*");
  const std::string package = Pack("modes.dvo", {});
  const std::string target = dir / "target";
  const auto mode_of = [&](const char* path) { return std::filesystem::status(target + "/" + path).permissions(); };

  for (const char* round : {"first installation", "over installed files"}) {
    SCOPED_TRACE(round);
    SevenZipArchiver archiver;
    ASSERT_TRUE(archiver.InstallDvoPackage(package, k7z, target, key_, white_list_));
    EXPECT_EQ(mode_of("bin/helper"), perms(0755));
    EXPECT_EQ(mode_of("bin/notes.txt"), perms(0640));
    EXPECT_EQ(ReadFile(target + "/bin/helper"), "content of bin/helper");
    EXPECT_EQ(mode_of("index.html"), perms(NewFileMode()));
    EXPECT_EQ(Decrypted(target + "/index.html"), "content of index.html");
    std::filesystem::permissions(target + "/bin/helper", perms(0600));
    std::filesystem::permissions(target + "/bin/notes.txt", perms(0600));
  }
}

// Files larger than a read at a time come out whole whichever way they are installed, also
// where the parts do not end on a cipher block, and installing them does not cost the
// process memory of their size.
TEST_F(DvoPackageTest, LargeFilesAreInstalledAPartAtATime) {
  constexpr std::size_t kLarge = 48u << 20;
  std::string large(kLarge, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7 + i / 4099) % 251);
  const std::map<std::string, std::string> files = {
      {"plain/large.bin", large},
      {"large.bin", large},
      {"odd.bin", large.substr(0, 65536 * 2 + 3)},
      {"dvowhitelist", "plain/*"},
  };
  const std::string package = Pack("large.dvo", files, {"-mx1"});
  const std::string target = dir / "target";
  // The peak of this process's resident memory from here on.
  ASSERT_TRUE(static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"));
  const auto status_kb = [](const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(std::string(field) + ":", 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
    }
    return -1L;
  };
  const long before = status_kb("VmRSS");
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.InstallDvoPackage(package, k7z, target, key_, white_list_));
  const long peak = status_kb("VmHWM");
  ASSERT_GT(before, 0);
  EXPECT_LT(peak - before, static_cast<long>(kLarge / 1024 / 2)) << "kB more at the peak";

  EXPECT_TRUE(ReadFile(target + "/plain/large.bin") == large);
  EXPECT_TRUE(Decrypted(target + "/large.bin") == large);
  EXPECT_TRUE(ReadFile(target + "/large.bin") == BlowfishEncryptString(large, key_, false));
  EXPECT_TRUE(Decrypted(target + "/odd.bin") == files.at("odd.bin"));
}

TEST_F(DvoPackageTest, AnotherPackagesMasksDoNotLeaveThisPackagePlain) {
  white_list_ = {"*.png", "lib\\*"};  // left by an earlier installation in this process
  const std::string package = Pack("b.dvo", {{"b.png", "B"}, {"lib/c.js", "C"}});
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.InstallDvoPackage(package, k7z, dir / "target", key_, white_list_));
  EXPECT_EQ(Decrypted(dir / "target/b.png"), "B");
  EXPECT_EQ(Decrypted(dir / "target/lib/c.js"), "C");
  EXPECT_EQ(white_list_, (std::vector<std::string>{"*.png", "lib/*"}));
}

TEST_F(DvoPackageTest, ReplacesExistingFilesAndIgnoresATrailingSeparator) {
  const std::string package = Pack("app.dvo", kApp);
  WriteFile(dir / "target/index.html", "stale");
  WriteFile(dir / "target/img/logo.png", "stale");
  std::filesystem::permissions(dir / "target/index.html", std::filesystem::perms::owner_read);
  std::filesystem::permissions(dir / "target/img/logo.png", std::filesystem::perms::owner_read);

  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.InstallDvoPackage(package, k7z, dir / "target/", key_, white_list_));
  EXPECT_EQ(Decrypted(dir / "target/index.html"), "<html>app</html>");
  EXPECT_EQ(ReadFile(dir / "target/img/logo.png"), "PNGDATA");
}

TEST_F(DvoPackageTest, AFileThatCannotBeWrittenMakesTheInstallationFail) {
  const std::string package = Pack("app.dvo", kApp);
  WriteFile(dir / "target/img", "a file where the folder img belongs");
  SevenZipArchiver archiver;
  std::vector<std::string> failed;
  EXPECT_FALSE(archiver.InstallDvoPackage(package, k7z, dir / "target", key_, white_list_, &failed));
  EXPECT_EQ(failed, std::vector<std::string>{"img/logo.png"});
  // The files that could be written do not take their names without the rest.
  EXPECT_FALSE(std::filesystem::exists(dir / "target/index.html"));
  EXPECT_TRUE(TempIsEmpty());
}

// The installed files are replaced only when all of the package was written: a disk that fills
// up half way, or a folder where a file of the package goes, leaves the application as it was
// installed before, with no temporary file among its files.
TEST_F(DvoPackageTest, AFailureHalfWayLeavesTheInstalledFiles) {
  const std::string target = dir / "target";
  auto installed = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target)) {
      const std::string relative = std::filesystem::relative(entry.path(), target).string();
      files[relative] = entry.is_directory() ? "<folder>" : ReadFile(entry.path());
    }
    return files;
  };
  SevenZipArchiver archiver;
  ASSERT_TRUE(archiver.InstallDvoPackage(
      Pack("v1.dvo", {{"index.html", "v1"}, {"big.txt", std::string(1000, '1')}, {"lib/a.js", "v1 a"}}), k7z,
      target, key_, white_list_));
  const std::map<std::string, std::string> before = installed();
  ASSERT_EQ(Decrypted(target + "/lib/a.js"), "v1 a");
  const std::string v2 =
      Pack("v2.dvo", {{"index.html", "v2"}, {"big.txt", std::string(1000, '2')}, {"lib/a.js", "v2 a"}});
  const std::string v3 = Pack("v3.dvo", {{"index.html", "v3"}, {"lib", "a file where the folder lib is"}});

  // The encrypted big.txt is its padding longer than the package's file: it alone passes the
  // limit, after the package was unpacked whole.
  const std::optional<bool> on_full_disk = testing::RunOnFullDisk(1004, [&] {
    SevenZipArchiver child_archiver;
    std::vector<std::string> white_list;
    return child_archiver.InstallDvoPackage(v2, k7z, target, key_, white_list);
  });
  EXPECT_EQ(on_full_disk, std::optional<bool>(false));
  EXPECT_EQ(installed(), before);
  EXPECT_FALSE(archiver.InstallDvoPackage(v3, k7z, target, key_, white_list_));
  EXPECT_EQ(installed(), before);
  EXPECT_TRUE(TempIsEmpty());
}

// A package whose stored data no longer fits its check installs nothing: the files that stood
// in the target stay as they were, and the damaged file is not installed as it came.
TEST_F(DvoPackageTest, ADamagedPackageInstallsNothing) {
  std::map<std::string, std::string> app = kApp;
  app["data/big.txt"] = std::string(4000, 'A');
  std::string bytes = ReadFile(Pack("app.dvo", app, {"-mx0"}));
  const std::size_t at = bytes.find(std::string(100, 'A'));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 50] = 'Z';
  WriteFile(dir / "damaged.dvo", bytes);
  WriteFile(dir / "target/index.html", "installed before");

  SevenZipArchiver archiver;
  EXPECT_FALSE(archiver.InstallDvoPackage(dir / "damaged.dvo", k7z, dir / "target", key_, white_list_));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "target")) {
    left.push_back(std::filesystem::relative(entry.path(), dir / "target").string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"index.html"});
  EXPECT_EQ(ReadFile(dir / "target/index.html"), "installed before");
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(DvoPackageTest, FailuresRemoveTheTemporaryFolder) {
  WriteFile(dir / "not-a-package.dvo", "plain text");
  const std::string wrong_password = Pack("other.dvo", kApp, {"-pnot-the-key", "-mhe=on"});
  struct Case {
    std::string package;
    std::string format;
    const char* text;
  };
  const Case cases[] = {
      {dir / "not-a-package.dvo", k7z, kArchiveNotAnArchive},
      {wrong_password, k7z, kArchiveNotAnArchive},
      {dir / "missing.dvo", k7z, kArchiveCannotOpenFile},
      {dir / "not-a-package.dvo", "CLSID_CFormat7Z", kArchiveUnsupportedFormatName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    SevenZipArchiver archiver;
    std::string thrown;
    try {
      archiver.InstallDvoPackage(c.package, c.format, dir / "target", key_, white_list_);
    } catch (const ArchiveError& error) {
      thrown = error.text();
    }
    EXPECT_EQ(thrown, c.text);
    EXPECT_TRUE(TempIsEmpty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));

  // No temporary folder, no installation.
  WriteFile(dir / "blocker", "x");
  setenv("temp", (dir / "blocker").c_str(), 1);
  SevenZipArchiver archiver;
  EXPECT_FALSE(archiver.InstallDvoPackage(Pack("app.dvo", kApp), k7z, dir / "target", key_, white_list_));
}

}  // namespace
}  // namespace duvo3
