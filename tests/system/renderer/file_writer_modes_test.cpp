// Every writer that makes or replaces a file writes it under a temporary name that no other user
// can open: permissions count when a file is opened, so one who opened it while it was still
// open to them would read all that is written into it afterwards. Each writer runs with a
// watcher that looks at every temporary file the moment it was made, before a byte is written
// into it; the file then takes its real name with the old file's mode, or a new file's (0666
// less the umask).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/common/app_settings.h"
#include "host/startup/autostart_entry.h"
#include "lib/archive/seven_zip_archiver.h"
#include "lib/base/files.h"
#include "lib/base/scoped_environment.h"
#include "lib/base/staged_files.h"
#include "lib/base/temp_folder.h"
#include "lib/crypto/ciphers.h"
#include "lib/script/script_test_context.h"
#include "lib/script/script_value.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

// What the watcher saw of each temporary file when it was made: its mode and its size.
struct Seen {
  mode_t mode;
  off_t size;
};
std::vector<Seen> seen_files;

void Look(const std::string& temp_path) {
  struct stat info {};
  if (::stat(temp_path.c_str(), &info) != 0) {
    seen_files.push_back({static_cast<mode_t>(-1), -1});
    return;
  }
  seen_files.push_back({info.st_mode & 07777, info.st_size});
}

class FileWriterModesTest : public ScriptTest {
 protected:
  void SetUp() override {
    settings_.cipher_key = "file-writer-modes-key-24";
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
    jsc_context_set_value(context(), "fx", NewScriptString(context(), dir_.path()).get());
    // A mask of its own, so that a new file's mode is not the common 0644 by chance.
    saved_umask_ = ::umask(002);
  }
  void TearDown() override {
    WatchTempFiles(nullptr);
    ::umask(saved_umask_);
  }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  // A file that stands before the writer comes, with a mode that is neither a new file's nor 0600.
  void Old(const std::string& relative, const std::string& content) {
    dir_.Write(relative, content);
    ASSERT_EQ(::chmod((dir_ / relative).c_str(), 0640), 0);
  }

  TempFolder dir_;
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
  ScopedEnvironment environment_;
  mode_t saved_umask_ = 0;
};

TEST_F(FileWriterModesTest, TemporaryFilesAreTheWritersAloneUntilTheyTakeTheirNames) {
  dir_.Write("plain.txt", "plain text");
  dir_.Write("pack/p.txt", "packed");
  ASSERT_EQ(::chmod((dir_ / "pack/p.txt").c_str(), 0604), 0);
  dir_.Write("app/index.html", "<html>app</html>");
  const std::string key = settings_.cipher_key;
  ASSERT_TRUE(BlowfishEncryptFile(key, dir_ / "plain.txt", dir_ / "c.bf", false));
  ASSERT_TRUE(AesEncryptFile(key, dir_ / "plain.txt", dir_ / "c.aes"));
  {
    SevenZipArchiver archiver;
    ASSERT_TRUE(archiver.Compress(dir_ / "p.7z", "CLSID_CFormat7z", dir_ / "pack"));
    ASSERT_TRUE(archiver.Compress(dir_ / "app.dvo", "CLSID_CFormat7z", dir_ / "app"));
  }
  environment_.Set("XDG_CONFIG_HOME", dir_ / "config");
  std::filesystem::create_directories(dir_ / "config/autostart");

  auto script = [this](std::string expression) { return [this, expression] { return Text(expression); }; };
  struct Writer {
    const char* name;
    std::function<void()> before;
    std::function<std::string()> write;
    std::string answer;
    std::string written;
    mode_t mode;
  } writers[] = {
      {"writeFile over a file", [&] { Old("w.txt", "old"); }, script("duvo.writeFile(fx + '/w.txt', 'new', '1')"),
       "true", "w.txt", 0640},
      {"writeFile of a new file", [] {}, script("duvo.writeFile(fx + '/n.txt', 'new', '1')"), "true", "n.txt", 0664},
      {"writeConfigFileItem", [&] { Old("s.ini", "[a]\r\nk=1\r\n"); },
       script("duvo.writeConfigFileItem(fx + '/s.ini', 'a', 'k', '2')"), "true", "s.ini", 0640},
      {"bfDecryptFile into a new file", [] {}, script("duvo.bfDecryptFile(fx + '/c.bf', fx + '/d.txt')"), "true",
       "d.txt", 0664},
      {"aesDecryptFile over a file", [&] { Old("e.txt", "old"); },
       script("duvo.aesDecryptFile(fx + '/c.aes', fx + '/e.txt')"), "true", "e.txt", 0640},
      // The extracted file takes the mode the archive holds for it.
      {"deCompress", [&] { Old("x/pack/p.txt", "old"); },
       script("duvo.deCompress(fx + '/p.7z', 'CLSID_CFormat7z', fx + '/x')"), "true", "x/pack/p.txt", 0604},
      {"compress over an archive", [&] { Old("old.7z", "old"); },
       script("duvo.compress(fx + '/pack', 'CLSID_CFormat7z', fx + '/old.7z')"), "true", "old.7z", 0640},
      {"compress a new archive", [] {}, script("duvo.compress(fx + '/pack', 'CLSID_CFormat7z', fx + '/new.7z')"),
       "true", "new.7z", 0664},
      {"extractDvo over an installed file", [&] { Old("inst/app/index.html", "old"); },
       script("duvo.extractDvo(fx + '/app.dvo', fx + '/inst')"), "null", "inst/app/index.html", 0640},
      {"the autostart entry", [] {},
       [] { return WriteAutostartEntry("hello", "/p/duvo3", "/apps/hello/") ? "true" : "false"; }, "true",
       "config/autostart/hello.desktop", 0664},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.name);
    writer.before();
    seen_files.clear();
    WatchTempFiles(&Look);
    EXPECT_EQ(writer.write(), writer.answer);
    WatchTempFiles(nullptr);
    EXPECT_FALSE(seen_files.empty()) << "no temporary file was made";
    for (const Seen& seen : seen_files) {
      EXPECT_EQ(seen.mode, 0600u);
      EXPECT_EQ(seen.size, 0);
    }
    struct stat info {};
    ASSERT_EQ(::stat((dir_ / writer.written).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, writer.mode);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      EXPECT_NE(entry.path().filename().string().rfind(".duvo3-", 0), 0u) << entry.path() << " was left behind";
    }
  }
}

}  // namespace
}  // namespace duvo3::testing
