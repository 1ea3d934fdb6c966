/*
 * Checks manifest reading stage by stage. ReadManifestText refuses missing, non-regular or
 * oversized files, and decrypts under a Blowfish key any text without "manifest_version" in it.
 * ParseManifest accepts only one whole JSON object. ReadManifestSettings fills AppInfo from that
 * object, uses ManifestDefaults for missing or null keys, and throws an Error naming any key whose
 * value will not convert. ManifestSettingsRefusal, StartPageRefusal, SafeLogDir, LogFileName and
 * EngineCachePath keep the id, start page, log and cache places within the rules the cases show,
 * and refusals are compared as startup_texts constants with EXPECT_STREQ.
 */
#include "host/startup/manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host/startup/startup_texts.h"

#include "host/startup/temp_folder.h"
#include "lib/base/error.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

// Encrypted manifests are made under this 24-byte key with the third BlowfishEncryptString
// argument false, unlike the proxy values of the config file test.
constexpr const char* kCipherKey = "abcdefghijklmnopqrstuvwx";
// Name and id a manifest falls back to when it lacks those keys or holds null for them.
const ManifestDefaults kDefaults{"duvo3app", "0123456789ABCDEF0123456789ABCDEF"};

// The manifest of a text that must read.
Json::Value Parsed(const std::string& text) {
  // EXPECT_TRUE only records a failure, so an unreadable text still returns whatever ParseManifest
  // left in the value.
  Json::Value manifest;
  std::string problem;
  EXPECT_TRUE(ParseManifest(text, manifest, problem)) << text << ": " << problem;
  return manifest;
}

TEST(ManifestText, PlainOrEncrypted) {
  struct Case {
    const char* what;
    std::string fileContent;
    bool plain;
    std::string text;
  } cases[] = {
      {"plain", "{\"manifest_version\": 2, \"name\": \"a\"}", true,
       "{\"manifest_version\": 2, \"name\": \"a\"}"},
      // The test is a text search, so the marker inside a value counts too.
      {"marker inside a value", "{\"description\": \"see manifest_version\"}", true,
       "{\"description\": \"see manifest_version\"}"},
      {"encrypted", BlowfishEncryptString("{\"name\":\"secret\"}", kCipherKey, false), false,
       "{\"name\":\"secret\"}"},
      {"plain without the marker is taken as cipher text", "{\"name\":\"a\"}", false, ""},
  };
  // ReadManifestText looks only for the "manifest_version" text: with it the file is plain, and
  // without it the bytes are decrypted, so plain JSON lacking it gives empty text.
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write("manifest.json", c.fileContent);
    ManifestText read = ReadManifestText(path, kCipherKey);
    EXPECT_EQ(read.plain, c.plain) << c.what;
    EXPECT_EQ(read.text, c.text) << c.what;
  }
}

// Decryption under a wrong key gives text that ParseManifest refuses with a non-empty problem, and
// the file is still not taken as plain.
TEST(ManifestText, UnderAnotherKeyIsRefused) {
  testing::TempFolder folder;
  std::string path = folder.Write(
      "manifest.json", BlowfishEncryptString("{\"name\":\"secret app\"}", "another key", false));
  ManifestText read = ReadManifestText(path, kCipherKey);
  EXPECT_FALSE(read.plain);
  Json::Value manifest;
  std::string problem;
  EXPECT_FALSE(ParseManifest(read.text, manifest, problem));
  EXPECT_FALSE(problem.empty());
}

// Only a whole JSON object is a manifest: one broken off or with a stray comma is refused, not
// run with the keys read before the break.
TEST(ManifestText, OnlyWholeObjectsAreManifests) {
  // Only a single complete object passes; a cut-off object, a trailing comma, a second object, an
  // array, null, empty text or non-JSON all fail, and problem is empty exactly when the text is
  // accepted.
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"{\"name\":\"a\"}", true},
      {"{\"name\":\"a\"", false},
      {"{\"name\":\"a\",}", false},
      {"{\"name\":\"a\"} {\"name\":\"b\"}", false},
      {"[1,2]", false},
      {"null", false},
      {"", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    Json::Value manifest;
    std::string problem;
    EXPECT_EQ(ParseManifest(c.text, manifest, problem), c.accepted) << c.text;
    EXPECT_EQ(problem.empty(), c.accepted) << c.text << ": " << problem;
  }
}

TEST(ManifestSettings, DefaultsForMissingAndNullKeys) {
  // Each key ReadManifestSettings reads is set to JSON null, to show that null counts as missing.
  Json::Value withNulls(Json::objectValue);
  for (const char* key : {kManifestName, kManifestId, kManifestLogDir, kManifestLogSizeLimit,
                          kManifestRepeatRunDisabled, kManifestCachePath}) {
    withNulls[key] = Json::Value();
  }
  // A null value that is no object, an empty object and the all-null object must all give the same
  // defaults.
  for (const Json::Value& manifest : {Json::Value(), Json::Value(Json::objectValue), withNulls}) {
    ManifestSettings s = ReadManifestSettings(manifest, kDefaults);
    EXPECT_EQ(s.info.name, "duvo3app");
    EXPECT_EQ(s.info.id, kDefaults.id);
    EXPECT_EQ(s.info.url, "");
    EXPECT_EQ(s.info.version, "");
    EXPECT_EQ(s.info.logdir, "logs");
    // The same limit a default-constructed AppInfo holds.
    EXPECT_EQ(s.info.logsizelimit, 1048576);
    EXPECT_EQ(s.info.manifest_version, 0);
    EXPECT_TRUE(s.info.repeatrundisabled);
    EXPECT_TRUE(s.info.showDownloadDlg);
    EXPECT_FALSE(s.info.silentDownload);
    EXPECT_EQ(s.cachePath, "");
  }
}

TEST(ManifestSettings, EveryKeyAndLibraryConversions) {
  // Values of other JSON types are converted: the number 3 becomes "3", true becomes 1, 0 and 1
  // become bools, and the unknown "other" key is ignored.
  Json::Value manifest = Parsed(R"({
    "name": "hello", "version": 3, "index": "pages/index.html", "id": "hello-id",
    "logsizelimit": 2048, "logdir": "mylogs", "description": "说明", "icon": "a.png",
    "manifest_version": true, "repeatrundisabled": 0, "defaultDownloadPath": "/d",
    "showDownloadDlg": false, "silentDownload": 1, "cache_path": "cache", "other": [1]
  })");
  ManifestSettings s = ReadManifestSettings(manifest, kDefaults);
  EXPECT_EQ(s.info.name, "hello");
  EXPECT_EQ(s.info.version, "3");  // a number read as text gives its decimal form
  EXPECT_EQ(s.info.url, "pages/index.html");
  EXPECT_EQ(s.info.id, "hello-id");
  EXPECT_EQ(s.info.logsizelimit, 2048);
  EXPECT_EQ(s.info.logdir, "mylogs");
  EXPECT_EQ(s.info.description, "说明");
  EXPECT_EQ(s.info.icon, "a.png");
  EXPECT_EQ(s.info.manifest_version, 1);  // a bool read as int
  EXPECT_FALSE(s.info.repeatrundisabled);
  EXPECT_EQ(s.info.defaultDownloadPath, "/d");
  EXPECT_FALSE(s.info.showDownloadDlg);
  EXPECT_TRUE(s.info.silentDownload);
  EXPECT_EQ(s.cachePath, "cache");
}

// The engine's data never goes beside the program: a "cache_path" is taken as written (below
// the application folder when relative), else the user's cache folder holds one per application.
TEST(ManifestSettings, EngineCachePathIsTheApplicationsOwn) {
  // Arguments are the cache_path value, the application folder with its trailing "/", the user's
  // cache folder and the application id.
  struct Case {
    const char* cachePath;
    const char* id;
    const char* expected;
  };
  const Case cases[] = {
      {"", "hello-id", "/home/u/.cache/duvo3/hello-id"},
      {"", "a.b", "/home/u/.cache/duvo3/a.b"},
      {"", "..", "/home/u/.cache/duvo3/_.."},
      {"", ".", "/home/u/.cache/duvo3/_."},
      {"/var/cache/app", "hello-id", "/var/cache/app"},
      {"cache", "hello-id", "/apps/hello/cache"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EngineCachePath(c.cachePath, "/apps/hello/", "/home/u/.cache", c.id), c.expected)
        << "'" << c.cachePath << "' for " << c.id;
  }
}

// The error names the key, so that the host log says which value to mend.
TEST(ManifestSettings, UnconvertibleValuesThrowNamingTheKey) {
  struct Case {
    const char* text;
    const char* key;
  } cases[] = {
      {R"({"name": ["a"]})", "\"name\": "},
      {R"({"logsizelimit": "big"})", "\"logsizelimit\": "},
      {R"({"repeatrundisabled": {}})", "\"repeatrundisabled\": "},
      {R"({"index": {"a": 1}})", "\"index\": "},
      {R"({"manifest_version": [2]})", "\"manifest_version\": "},
  };
  for (const Case& c : cases) {
    try {
      ReadManifestSettings(Parsed(c.text), kDefaults);
      // Reached only when ReadManifestSettings returns without throwing.
      ADD_FAILURE() << c.text << " was read";
    } catch (const Error& e) {
      // rfind with position 0 matches only at the start, so the message must begin with the quoted
      // key followed by ": ".
      EXPECT_EQ(std::string(e.what()).rfind(c.key, 0), 0u) << c.text << ": " << e.what();
    }
  }
}

// What the start-up refuses before it reads a file: a missing file, one that is no regular
// file (a FIFO must not block the start-up, a device is not read) or is larger than the
// limit. Each gets its start-up message.
TEST(ManifestText, FilesThatAreNotReadAreRefused) {
  testing::TempFolder folder;
  const std::string fifo = folder.path() + "fifo.json";
  // Opening a FIFO for reading would wait for a writer, so this case shows the refusal comes from
  // the file type check before any open.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string full = "{\"manifest_version\": 1}";
  // Padding with spaces keeps the JSON valid and makes the file exactly kManifestMaxBytes long,
  // the largest size still read.
  full.resize(kManifestMaxBytes, ' ');
  const std::string atLimit = folder.Write("limit.json", full);
  ASSERT_EQ(std::filesystem::file_size(atLimit), static_cast<std::uintmax_t>(kManifestMaxBytes));
  // One byte over the limit; the expected problem says 524288 bytes, which matches only while
  // kManifestMaxBytes has that value.
  const std::string overLimit = folder.Write("over.json", std::string(kManifestMaxBytes + 1, ' '));
  struct Case {
    const char* what;
    std::string path;
    const char* refusal;
    const char* problem;  // what the host log adds
  } cases[] = {
      {"missing file", folder.path() + "none.json", kManifestMissing, "No such file or directory"},
      {"missing folder on the way", folder.path() + "none/manifest.json", kManifestMissing,
       "No such file or directory"},
      {"FIFO", fifo, kManifestMalformed, "not a regular file"},
      {"character device", "/dev/zero", kManifestMalformed, "not a regular file"},
      {"folder", folder.path(), kManifestMalformed, "not a regular file"},
      {"one byte over the limit", overLimit, kManifestMalformed, "larger than 524288 bytes"},
      {"at the limit", atLimit, nullptr, ""},
  };
  for (const Case& c : cases) {
    ManifestText read = ReadManifestText(c.path, kCipherKey);
    EXPECT_STREQ(read.refusal, c.refusal) << c.what;
    EXPECT_EQ(read.problem, c.problem) << c.what;
    // Text is checked only for refusals; the at-limit case is read normally.
    if (c.refusal != nullptr) {
      EXPECT_TRUE(read.text.empty()) << c.what;
    }
  }
}

// Manifests that would start nothing, or something other than the application's own page.
TEST(ManifestSettings, RefusedIdsAndStartPages) {
  // Ids may hold letters, digits, "-", ".", "_", "~" and the sub-delimiters shown, but not space,
  // "/", ":", "@", "%", non-ASCII bytes or nothing; an index that is empty, absolute or climbs
  // above the folder through ".." gives kStartPageMissing, while "a..b" passes because only a
  // whole ".." step climbs.
  struct Case {
    const char* what;
    std::string id;
    std::string index;
    const char* refusal;
  } cases[] = {
      {"ordinary", "duvo3-example.hello_1", "index.html", nullptr},
      {"sub-delimiters in the id", "a!$&'()*+,;=~b", "pages/start.html", nullptr},
      {"empty id", "", "index.html", kManifestMalformed},
      {"space in the id", "my app", "index.html", kManifestMalformed},
      {"slash in the id", "my/app", "index.html", kManifestMalformed},
      {"colon in the id", "my:app", "index.html", kManifestMalformed},
      {"at sign in the id", "me@app", "index.html", kManifestMalformed},
      {"non-ASCII id", "应用", "index.html", kManifestMalformed},
      {"percent in the id", "a%20b", "index.html", kManifestMalformed},
      {"no index", "app", "", kStartPageMissing},
      {"index leaves the folder", "app", "../other/index.html", kStartPageMissing},
      {"index leaves the folder half-way", "app", "pages/../../x.html", kStartPageMissing},
      {"absolute index", "app", "/etc/passwd", kStartPageMissing},
      {"dots inside a name stay", "app", "a..b/index.html", nullptr},
  };
  for (const Case& c : cases) {
    AppInfo info;
    info.id = c.id;
    info.url = c.index;
    EXPECT_STREQ(ManifestSettingsRefusal(info), c.refusal) << c.what;
  }
}

// Unlike ManifestSettingsRefusal, StartPageRefusal looks at the disk: the page must be a regular,
// readable file once links are followed, and it must stay inside the folder.
TEST(ManifestSettings, StartPageMustBeAReadableFileInsideTheFolder) {
  testing::TempFolder outside;
  outside.Write("page.html", "x");
  testing::TempFolder folder;
  folder.Write("index.html", "x");
  std::filesystem::create_directory(folder.path() + "pages");
  // A link inside the folder whose target lies in another folder must be refused; the link at the
  // next step points inside and is accepted.
  std::filesystem::create_symlink(outside.path() + "page.html", folder.path() + "away.html");
  std::filesystem::create_symlink(folder.path() + "index.html", folder.path() + "here.html");
  const std::string locked = folder.Write("locked.html", "x");
  chmod(locked.c_str(), 0);
  // Root can read a file with mode 0, so the expected result for the locked page follows what
  // access reports.
  const bool rootReadsAll = access(locked.c_str(), R_OK) == 0;
  struct Case {
    const char* what;
    std::string url;
    const char* refusal;
  } cases[] = {
      {"file", "index.html", nullptr},
      {"link to a file inside", "here.html", nullptr},
      {"missing", "missing.html", kStartPageMissing},
      {"folder", "pages", kStartPageMissing},
      {"folder with a slash", "pages/", kStartPageMissing},
      {"link out of the folder", "away.html", kStartPageMissing},
      {"unreadable", "locked.html", rootReadsAll ? nullptr : kStartPageMissing},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(StartPageRefusal(folder.path(), c.url), c.refusal) << c.what;
  }
}

// A "name" or "logdir" never places the application log outside the application folder.
TEST(ManifestSettings, LogPlaceStaysInsideTheFolder) {
  // SafeLogDir keeps only a single plain name and replaces "..", paths with "/" and absolute paths
  // by "logs"; an empty value stays empty.
  struct Case {
    const char* logdir;
    const char* safeDir;
  } dirs[] = {
      {"logs", "logs"}, {"mylogs", "mylogs"}, {"..", "logs"}, {"../elsewhere", "logs"},
      {"/tmp", "logs"}, {"a/b", "logs"},      {"", ""},
  };
  for (const Case& c : dirs) EXPECT_EQ(SafeLogDir(c.logdir), c.safeDir) << c.logdir;
  struct Name {
    const char* name;
    const char* file;
  } names[] = {
      {"hello", "hello.log"}, {"../../x", ".._.._x.log"}, {"..", "...log"}, {"a/b", "a_b.log"},
  };
  for (const Name& n : names) EXPECT_EQ(LogFileName(n.name), n.file) << n.name;
}

}  // namespace
}  // namespace duvo3
