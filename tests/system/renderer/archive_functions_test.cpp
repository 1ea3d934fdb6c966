// The system object's archive and package functions in a bare script context, on the real
// archive library: a round trip with a password, the argument forms and their failure texts,
// and the installation of a package under the default cipher key.
#include <gtest/gtest.h>

#include "lib/archive/archive_test_support.h"
#include "host/common/app_settings.h"
#include "lib/script/script_test_context.h"
#include "lib/script/script_value.h"
#include "system/renderer/system_object.h"

namespace duvo3::testing {
namespace {

using test::ReadFile;
using test::WriteFile;

struct Case {
  const char* expression;
  const char* expected;
};

class ArchiveFunctionsTest : public ScriptTest {
 protected:
  void SetUp() override {
    settings_.cipher_key = "archive-test-default-key";
    jsc_context_set_value(context(), "duvo", BuildSystemObject(context()).get());
    jsc_context_set_value(context(), "fx", NewScriptString(context(), dir_.path()).get());
    WriteFile(dir_ / "src/a.txt", "alpha");
    WriteFile(dir_ / "src/sub/b.txt", "beta");
  }
  std::string Thrown(const std::string& source) { return ThrownInContext(context(), source); }
  std::string Text(const std::string& expression) { return TextInContext(context(), expression); }

  // Each expression's string value, or with `thrown` the text it throws.
  void ExpectAll(std::initializer_list<Case> cases, bool thrown = false) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.expression);
      EXPECT_EQ(thrown ? Thrown(c.expression) : Text(c.expression), c.expected);
    }
  }

  test::ScratchDir dir_;
  // The test's own settings, the process's record while it runs.
  AppSettings settings_;
  ScopedSettings settings_in_use_{settings_};
};

TEST_F(ArchiveFunctionsTest, SevenZipRoundTripWithPasswordAndProgress) {
  ExpectAll({
      {"duvo.compress(fx + '/src', 'CLSID_CFormat7z', fx + '/out/a.7z', 'pw')", "true"},
      {"duvo.detectCompressFormat(fx + '/out/a.7z')", "CLSID_CFormat7z"},
      {"duvo.detectCompressFormat(fx + '/out/a.7z', function () { return 'pw'; })", "CLSID_CFormat7z"},
      {"duvo.getCompressList(fx + '/out/a.7z', 'CLSID_CFormat7z', 'pw').sort().join()",
       "src,src/a.txt,src/sub,src/sub/b.txt"},
      {"(globalThis.seen = [], duvo.deCompress(fx + '/out/a.7z', 'CLSID_CFormat7z', fx + '/x1', null,"
       " function (path) { seen.push(path); return 'pw'; }))", "true"},
      {"seen.length + ':' + (seen[0] == fx + '/out/a.7z')", "1:true"},
      {"duvo.readFile(fx + '/x1/src/sub/b.txt')", "beta"},
      {"(globalThis.steps = 0, duvo.deCompress(fx + '/out/a.7z', 'CLSID_CFormat7z', fx + '/x2/new', null, 'pw',"
       " function (item, total, done) { steps++; throw 'ignored'; }))", "true"},
      {"steps > 0", "true"},
      {"duvo.readFile(fx + '/x2/new/src/a.txt')", "alpha"},
      {"duvo.compress(fx + '/src/a.txt', 'CLSID_CFormat7z', fx + '/plain.7z', null, function () {})", "true"},
      {"duvo.getCompressList(fx + '/plain.7z', 'CLSID_CFormat7z').join()", "a.txt"},
      {"duvo.deCompress(fx + '/plain.7z', 'CLSID_CFormat7z', fx + '/x3', 0)", "true"},
      {"duvo.readFile(fx + '/x3/a.txt')", "alpha"},
  });
  // A wrong password answers false and leaves the target as it was: made, and empty.
  EXPECT_EQ(Text("duvo.deCompress(fx + '/out/a.7z', 'CLSID_CFormat7z', fx + '/x4', null, 'wrong')"), "false");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "x4"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "x4"));
  // A password function's own exception ends the call before the archive is touched.
  EXPECT_EQ(Thrown("duvo.deCompress(fx + '/out/a.7z', 'CLSID_CFormat7z', fx + '/x5', null,"
                   " function () { throw new Error('no password'); })"),
            "no password");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x5/src"));
}

TEST_F(ArchiveFunctionsTest, FormsAndPreChecks) {
  WriteFile(dir_ / "old.7z", "old archive");
  WriteFile(dir_ / "file", "a file");
  ExpectAll({
      // A form the function does not know answers undefined and leaves an old archive alone.
      {"duvo.compress(fx + '/src', 'CLSID_CFormat7z', fx + '/old.7z', 5)", "undefined"},
      {"duvo.compress(fx + '/src', 'CLSID_CFormat7z', fx + '/old.7z', 'pw', 'not a function')", "undefined"},
      {"duvo.readFile(fx + '/old.7z')", "old archive"},
      {"duvo.deCompress(fx + '/old.7z', 'CLSID_CFormat7z', fx + '/y', 'one')", "undefined"},
      {"duvo.getCompressList(fx + '/old.7z', 'CLSID_CFormat7z', 'pw', 4).length", "0"},
      {"duvo.getCompressList(fx + '/old.7z', 5).length", "0"},
      {"duvo.detectCompressFormat(fx + '/old.7z', 'pw', 3)", "undefined"},
      {"duvo.detectCompressFormat(fx + '/old.7z', 3)", "undefined"},
  });
  ExpectAll({
      {"duvo.compress(fx + '/missing', 'CLSID_CFormat7z', fx + '/n.7z')", "file or directory does not exist."},
      {"duvo.compress(fx + '/src', 'CLSID_CFormat7z', fx + '/file/n.7z')", "invalid file name or path."},
      {"duvo.deCompress(fx + '/missing.7z', 'CLSID_CFormat7z', fx + '/y')", "file does not exist."},
      {"duvo.deCompress(fx + '/old.7z', 'CLSID_CFormat7z', fx + '/file')", "file does not exist."},
      {"duvo.getCompressList(fx + '/missing.7z', 'CLSID_CFormat7z')", "file does not exist."},
      {"duvo.detectCompressFormat(fx + '/missing.7z')", "file does not exist."},
      {"duvo.detectCompressFormat(fx + '/file')", "unsupported file format"},
      {"duvo.compress(fx + '/src', 'CLSID_CFormat7z')", "The number of parameters can not be less than 3."},
  }, true);
}

// Items whose paths would leave the target folder are not written, whatever the page asks.
TEST_F(ArchiveFunctionsTest, ExtractionKeepsItemsInsideTheTarget) {
  ASSERT_TRUE(test::Have7zz()) << "7zz (package 7zip) is needed to make the fixture";
  WriteFile(dir_ / "victim/x.txt", "outside");
  WriteFile(dir_ / "abs/y.txt", "absolute");
  std::filesystem::create_directories(dir_ / "work");
  ASSERT_EQ(test::RunIn(dir_ / "work", {"7zz", "a", "-tzip", "-spf", "../slip.zip", "../victim/x.txt", "-bso0"}), 0);
  ASSERT_EQ(test::RunIn(dir_.path(), {"7zz", "a", "-spf", "abs.7z", dir_ / "abs/y.txt", "-bso0"}), 0);
  std::filesystem::remove_all(dir_ / "victim");
  std::filesystem::remove_all(dir_ / "abs");
  ExpectAll({
      {"duvo.getCompressList(fx + '/slip.zip', 'CLSID_CFormatZip').join()", "../victim/x.txt"},
  });
  ExpectAll({
      {"duvo.deCompress(fx + '/slip.zip', 'CLSID_CFormatZip', fx + '/work/out')", "Extract Error"},
      {"duvo.deCompress(fx + '/abs.7z', 'CLSID_CFormat7z', fx + '/out2')", "Extract Error"},
  }, true);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "work/victim/x.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "victim/x.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "abs/y.txt"));
}

// A package made by the packing program installs: files on its white list stay plain, the
// others are encrypted with the default key, which the page's own file decryption reads.
TEST_F(ArchiveFunctionsTest, ExtractDvoInstallsUnderTheDefaultKey) {
  ASSERT_TRUE(test::Have7zz()) << "7zz (package 7zip) is needed to make the fixture";
  WriteFile(dir_ / "pkg/index.html", "<html>app</html>");
  WriteFile(dir_ / "pkg/logo.png", "PNGDATA");
  WriteFile(dir_ / "pkg/dvowhitelist", "*.png\n");
  ASSERT_EQ(test::RunIn(dir_ / "pkg", {"7zz", "a", dir_ / "app.dvo", "*", "-bso0"}), 0);
  WriteFile(dir_ / "broken.dvo", "not a package");
  ExpectAll({
      {"duvo.extractDvo(fx + '/app.dvo', fx + '/installed')", "null"},
      {"duvo.readFile(fx + '/installed/logo.png')", "PNGDATA"},
      {"duvo.readFile(fx + '/installed/index.html') == '<html>app</html>'", "false"},
      {"duvo.bfDecryptFile(fx + '/installed/index.html')", "<html>app</html>"},
      {"duvo.extractDvo(fx + '/broken.dvo', fx + '/installed2')", "extract dvo error"},
      {"duvo.extractDvo(fx + '/app.dvo', 5)", "undefined"},
      {"duvo.extractDvo(fx + '/app.dvo', fx + '/a', fx + '/b')", "undefined"},
  });
}

}  // namespace
}  // namespace duvo3::testing
