/*
 * Tests the app-folder scheme: how URL paths resolve inside the application folder, how content
 * types are looked up by extension, and how files are loaded in developer mode (served as stored)
 * or release mode (decrypted unless a white-list mask matches). It also tests which request URIs,
 * Origin headers and Referer headers are served. The fixture builds a scratch tree under /tmp for
 * each test, with a secret file outside the application folder and symlinks leading in and out,
 * then removes it. BodyOf reads an answer whether it arrives as a body or as a file.
 */
#include "host/browser/app_scheme.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

// The factory settings and Encrypt share this key, so files written by Encrypt decrypt under the
// factory in release mode.
constexpr const char* kKey = "scheme-test-key";

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// What an answer carries: its body, or what its file gives when read to the end (which must
// be the length the answer announces).
std::string BodyOf(AppResource resource) {
  // The announced length is captured before ReadWholeBody runs; -1 marks an answer that already
  // carries its body, which skips the length check. For example, images/dot.png holds "PNGDATA",
  // so the length is 7 and the body read must be 7 bytes.
  const std::int64_t length = resource.file ? resource.fileLength : -1;
  EXPECT_TRUE(ReadWholeBody(resource));
  if (length >= 0) EXPECT_EQ(static_cast<std::int64_t>(resource.body.size()), length);
  return resource.body;
}

// work/secret.txt beside work/app/ with files, folders and links of every kind the scheme
// must tell apart.
class AppSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; each test
    // gets a fresh folder.
    char pattern[] = "/tmp/duvo3-scheme-XXXXXX";
    work_ = mkdtemp(pattern);
    // The trailing slash lets relative names be appended directly to app_.
    app_ = work_ + "/app/";
    for (const char* folder : {"app", "app/css", "app/images", "app/sub dir", "app/a.b", "app/x"}) {
      mkdir((work_ + "/" + folder).c_str(), 0755);
    }
    // secret.txt lies outside app/ and is what every escaping path in the resolve test tries to
    // reach.
    WriteFile(work_ + "/secret.txt", "TOP SECRET");
    WriteFile(app_ + "index.html", "<p>index</p>");
    WriteFile(app_ + "css/main.css", "body{}");
    WriteFile(app_ + "lib.min.js", "var a;");
    WriteFile(app_ + "README", "readme");
    WriteFile(app_ + "PAGE.HTML", "upper");
    WriteFile(app_ + "sub dir/with space.html", "blank");
    WriteFile(app_ + "a.b/file", "dotted folder");
    // A file literally named "%41.txt" shows that "%2541" is decoded once, to "%41", and not a
    // second time.
    WriteFile(app_ + "%41.txt", "percent name");
    // This empty file is served in developer mode and refused in release mode. The big-file check
    // later extends it into a sparse file.
    WriteFile(app_ + "empty.txt", "");
    WriteFile(app_ + "images/dot.png", "PNGDATA");
    WriteFile(app_ + "x/images/dot.png", "NESTED");
    // One link points out of the folder, one to a file inside it, and one to the parent folder; of
    // the three, only the inside link resolves.
    symlink("../secret.txt", (app_ + "out-link.txt").c_str());
    symlink("css/main.css", (app_ + "in-link.css").c_str());
    symlink("..", (app_ + "up").c_str());
  }
  // Removes the whole scratch tree, links included. The mkdtemp name contains no quote, so the
  // single quotes hold.
  void TearDown() override { std::system(("rm -rf '" + work_ + "'").c_str()); }

  // devMode chooses between serving files as stored and decrypting them. whiteList names masks
  // that release mode serves without decrypting.
  AppSchemeHandlerFactory Factory(bool devMode, std::vector<std::string> whiteList = {}) {
    AppSchemeHandlerFactory::Settings settings;
    settings.appFolder = app_;
    settings.devMode = devMode;
    settings.whiteList = std::move(whiteList);
    settings.cipherKey = kKey;
    return AppSchemeHandlerFactory(settings);
  }
  void Encrypt(const std::string& relative, const std::string& plain) {
    // Replaces the file with cipher text of plain under kKey.
    WriteFile(app_ + relative, BlowfishEncryptString(plain, kKey, false));
  }

  std::string work_;
  std::string app_;
};

TEST_F(AppSchemeTest, ResolvesPathsInsideTheFolderOnly) {
  struct Case {
    const char* urlPath;
    const char* relative;  // nullptr: refused
  } cases[] = {
      {"/css/main.css", "css/main.css"},
      {"/sub%20dir/with%20space.html", "sub dir/with space.html"},
      {"/%2541.txt", "%41.txt"},  // decoded once, not twice
      {"/css%2Fmain.css", "css/main.css"},
      {"/in-link.css", "in-link.css"},
      {"/./css/main.css", "./css/main.css"},
      {"", nullptr},
      {"/", nullptr},
      {"/css", nullptr},  // a folder
      {"/missing.html", nullptr},
      {"/../secret.txt", nullptr},
      {"/%2e%2e/secret.txt", nullptr},
      {"/..%2fsecret.txt", nullptr},
      {"/css/..%2F..%2Fsecret.txt", nullptr},
      {"/..%5csecret.txt", nullptr},
      {"/%2Ftmp", nullptr},
      {"//etc/passwd", nullptr},
      {"/%5Cetc%5Cpasswd", nullptr},
      {"/index.html%00.png", nullptr},
      {"/bad%zzescape", nullptr},
      {"/out-link.txt", nullptr},
      {"/up/secret.txt", nullptr},
  };
  // A starts-with check on full keeps every accepted path under the scratch folder. Dot segments
  // such as "./" stay in relative.
  for (const Case& c : cases) {
    std::optional<AppFilePath> path = ResolveAppFilePath(app_, c.urlPath);
    if (c.relative == nullptr) {
      EXPECT_FALSE(path.has_value()) << c.urlPath << " -> " << (path ? path->full : "");
    } else {
      ASSERT_TRUE(path.has_value()) << c.urlPath;
      EXPECT_EQ(path->relative, c.relative) << c.urlPath;
      EXPECT_EQ(path->full.rfind(work_, 0), 0u) << c.urlPath;
    }
  }
}

TEST_F(AppSchemeTest, ContentTypeComesFromTheLastDot) {
  std::map<std::string, std::string> types;
  FillBuiltInContentTypes(types);
  // The built-in table has 13 entries. "README" has no dot and gets text/html. In "a.b/file" the
  // only dot is in the folder name, so there is no type, and "PAGE.HTML" is not matched in
  // capitals.
  EXPECT_EQ(types.size(), 13u);
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"css/main.css", "text/css"},       {"lib.min.js", "text/javascript"},
      {"README", "text/html"},            {"a.b/file", ""},
      {"PAGE.HTML", ""},                  {"images/dot.png", "image/png"},
      {"x.ico", "image/ico"},             {"font.woff", "application/x-font-woff"},
  };
  for (const Case& c : cases) EXPECT_EQ(MimeTypeForExtension(c.path, types), c.type) << c.path;

  // A table read from "contentType.properties" is used as it is.
  std::map<std::string, std::string> loaded{{".css", "text/x-css"}};
  // A loaded table keeps its own .css entry and gains no built-ins, so ".js" finds nothing.
  FillBuiltInContentTypes(loaded);
  EXPECT_EQ(MimeTypeForExtension("a.css", loaded), "text/x-css");
  EXPECT_EQ(MimeTypeForExtension("a.js", loaded), "");
}

TEST_F(AppSchemeTest, DeveloperModeServesFilesUnchanged) {
  AppSchemeHandlerFactory factory = Factory(true);
  Encrypt("enc.js", "var secret;");
  std::optional<AppResource> css = factory.Load("/css/main.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(BodyOf(*css), "body{}");
  EXPECT_EQ(css->contentType, "text/css");
  std::optional<AppResource> encrypted = factory.Load("/enc.js");
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(BodyOf(*encrypted), BlowfishEncryptString("var secret;", kKey, false));
  std::optional<AppResource> empty = factory.Load("/empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_EQ(BodyOf(*empty), "");
  EXPECT_FALSE(factory.Load("/missing.js"));
  // A plain file is answered from the file itself, never read whole first: its length is told
  // at once, a big (sparse) file's included.
  ASSERT_EQ(truncate((app_ + "empty.txt").c_str(), 3LL << 30), 0);
  std::optional<AppResource> big = factory.Load("/empty.txt");
  ASSERT_TRUE(big);
  EXPECT_TRUE(big->file);
  EXPECT_EQ(big->body, "");
  EXPECT_EQ(big->fileLength, 3LL << 30);
  // Developer mode still refuses paths that leave the folder.
  EXPECT_FALSE(factory.Load("/../secret.txt"));
}

TEST_F(AppSchemeTest, ReleaseModeDecryptsAllButWhiteListedFiles) {
  Encrypt("index.html", "<p>decrypted</p>");
  // Blowfish works on 8-byte blocks, so 7 bytes cannot be cipher text, while 8 bytes decrypt to
  // something whose padding decides.
  WriteFile(app_ + "plain7.txt", "7 bytes");
  WriteFile(app_ + "plain8.txt", "8 bytes!");
  AppSchemeHandlerFactory factory = Factory(false, {"images/*"});

  std::optional<AppResource> page = factory.Load("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(BodyOf(*page), "<p>decrypted</p>");
  EXPECT_EQ(page->contentType, "text/html");

  std::optional<AppResource> image = factory.Load("/images/dot.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(BodyOf(*image), "PNGDATA");
  EXPECT_EQ(image->contentType, "image/png");

  // Not white-listed and no cipher text: refused, or, at a length that is a multiple of 8,
  // decrypted to whatever comes out (then the padding decides).
  EXPECT_FALSE(factory.Load("/plain7.txt"));
  // The expected result is computed from BlowfishDecryptString rather than fixed, because it
  // depends on what the padding check makes of the output.
  EXPECT_EQ(factory.Load("/plain8.txt").has_value(),
            !BlowfishDecryptString("8 bytes!", kKey, false).empty());
  EXPECT_FALSE(factory.Load("/empty.txt"));
  EXPECT_FALSE(factory.Load("/missing.html"));
}

TEST_F(AppSchemeTest, WhiteListMasksTakeEitherSeparator) {
  Encrypt("css/main.css", "decrypted css");
  // "images\\*" uses a backslash but still matches "images/dot.png". The exact name "css/main.css"
  // stops its cipher text from being decrypted.
  AppSchemeHandlerFactory factory = Factory(false, {"images\\*", "css/main.css"});
  std::optional<AppResource> image = factory.Load("/images/dot.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(BodyOf(*image), "PNGDATA");
  // A white-listed name whose file holds cipher text is served as it is stored.
  std::optional<AppResource> css = factory.Load("/css/main.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(BodyOf(*css), BlowfishEncryptString("decrypted css", kKey, false));
}

TEST_F(AppSchemeTest, WithoutWhiteListEveryFileIsDecrypted) {
  AppSchemeHandlerFactory factory = Factory(false);
  // Without a white list, the plain 7-byte PNGDATA is refused. Once it is encrypted, the same path
  // is decrypted and served.
  EXPECT_FALSE(factory.Load("/images/dot.png"));  // plain, 7 bytes: no cipher text
  Encrypt("images/dot.png", "real png");
  std::optional<AppResource> image = factory.Load("/images/dot.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(BodyOf(*image), "real png");
}

}  // namespace
}  // namespace duvo3

namespace duvo3 {
namespace {

// A null Origin or Referer means the header is absent, which differs from an empty value.
struct RequestCase {
  const char* uri;
  const char* origin;   // the Origin header, null when absent
  const char* referer;  // the Referer header, null when absent
  bool served;
};

// The host must equal appId, ignoring case, so "My-App" is served while "my-app.evil.test" and an
// empty host are not. A requester that is present must be the app's own origin or a trusted
// origin. An Origin of "null" or "" is refused even when the Referer is trusted.
TEST(AppSchemeRequestTest, ServesOnlyItsOwnHostToItsOwnDocumentsAndTrustedOrigins) {
  AppSchemeHandlerFactory::Settings settings;
  settings.appId = "my-app";
  settings.trustedOrigins = {"http://127.0.0.1:8123"};
  const AppSchemeHandlerFactory factory(settings);
  const RequestCase cases[] = {
      // The application's own documents name no requester; a fetch of theirs names itself.
      {"duvo-app://my-app/secret.js", nullptr, nullptr, true},
      {"duvo-app://My-App/secret.js", nullptr, nullptr, true},
      {"duvo-app://my-app/secret.js", "duvo-app://my-app", nullptr, true},
      // Another host, or none, is never served, whoever asks.
      {"duvo-app://other/secret.js", nullptr, nullptr, false},
      {"duvo-app://other/secret.js", "duvo-app://my-app", nullptr, false},
      {"duvo-app:///secret.js", nullptr, nullptr, false},
      {"duvo-app://my-app.evil.test/secret.js", nullptr, nullptr, false},
      // A trusted origin, by either header.
      {"duvo-app://my-app/secret.js", "http://127.0.0.1:8123", nullptr, true},
      {"duvo-app://my-app/secret.js", nullptr, "http://127.0.0.1:8123/page.html", true},
      // Any other requester, and an opaque one (a sandboxed document).
      {"duvo-app://my-app/secret.js", "http://127.0.0.1:8124", nullptr, false},
      {"duvo-app://my-app/secret.js", nullptr, "http://127.0.0.1:8124/page.html", false},
      {"duvo-app://my-app/secret.js", "null", "http://127.0.0.1:8123/page.html", false},
      {"duvo-app://my-app/secret.js", "https://evil.test", "duvo-app://my-app/x", false},
      {"duvo-app://my-app/secret.js", "", nullptr, false},
  };
  for (const RequestCase& c : cases) {
    // Maps a null pointer to an absent header, keeping "" as a present but empty value.
    const auto header = [](const char* value) {
      return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    EXPECT_EQ(factory.Serves(c.uri, header(c.origin), header(c.referer)), c.served)
        << c.uri << " origin " << (c.origin ? c.origin : "-") << " referer "
        << (c.referer ? c.referer : "-");
  }
}

TEST(AppSchemeRequestTest, WithoutAnApplicationIdNothingIsServed) {
  const AppSchemeHandlerFactory factory(AppSchemeHandlerFactory::Settings{});
  EXPECT_FALSE(factory.Serves("duvo-app://my-app/index.html", std::nullopt, std::nullopt));
  EXPECT_FALSE(factory.Serves("duvo-app:///index.html", std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace duvo3
