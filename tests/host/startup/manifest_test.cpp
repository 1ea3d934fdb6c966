#include "host/startup/manifest.h"

#include <gtest/gtest.h>

#include "host/startup/temp_folder.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

constexpr const char* kCipherKey = "abcdefghijklmnopqrstuvwx";
const ManifestDefaults kDefaults{"duvo3app", "0123456789ABCDEF0123456789ABCDEF", "/lib/Cache"};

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
  for (const auto& c : cases) {
    testing::TempFolder folder;
    std::string path = folder.Write("manifest.json", c.fileContent);
    ManifestText read = ReadManifestText(path, kCipherKey);
    EXPECT_EQ(read.plain, c.plain) << c.what;
    EXPECT_EQ(read.text, c.text) << c.what;
  }
}

TEST(ManifestText, UnderAnotherKeyIsRefused) {
  testing::TempFolder folder;
  std::string path = folder.Write(
      "manifest.json", BlowfishEncryptString("{\"name\":\"secret app\"}", "another key", false));
  ManifestText read = ReadManifestText(path, kCipherKey);
  EXPECT_FALSE(read.plain);
  EXPECT_FALSE(IsManifestShape(ParseManifest(read.text)));
}

TEST(ManifestText, OnlyObjectsAndNullAreManifests) {
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {
      {"{\"name\":\"a\"}", true}, {"{\"name\":\"a\"", true},  // a broken object keeps what was read
      {"[1,2]", false},           {"null", false},            // text that is no object is a string
      {"", false},                {"not json", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsManifestShape(ParseManifest(c.text)), c.accepted) << c.text;
  }
  EXPECT_TRUE(IsManifestShape(Json::Value()));
}

TEST(ManifestSettings, DefaultsForMissingAndNullKeys) {
  Json::Value withNulls(Json::objectValue);
  for (const char* key : {kManifestName, kManifestId, kManifestLogDir, kManifestLogSizeLimit,
                          kManifestRepeatRunDisabled, kManifestCachePath}) {
    withNulls[key] = Json::Value();
  }
  for (const Json::Value& manifest : {Json::Value(), Json::Value(Json::objectValue), withNulls}) {
    ManifestSettings s = ReadManifestSettings(manifest, kDefaults);
    EXPECT_EQ(s.info.name, "duvo3app");
    EXPECT_EQ(s.info.id, kDefaults.id);
    EXPECT_EQ(s.info.url, "");
    EXPECT_EQ(s.info.version, "");
    EXPECT_EQ(s.info.logdir, "logs");
    EXPECT_EQ(s.info.logsizelimit, 1048576);
    EXPECT_EQ(s.info.manifest_version, 0);
    EXPECT_TRUE(s.info.repeatrundisabled);
    EXPECT_TRUE(s.info.showDownloadDlg);
    EXPECT_FALSE(s.info.silentDownload);
    EXPECT_EQ(s.cachePath, "/lib/Cache");
  }
}

TEST(ManifestSettings, EveryKeyAndLibraryConversions) {
  Json::Value manifest = ParseManifest(R"({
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

TEST(ManifestSettings, UnconvertibleValuesThrow) {
  for (const char* text : {R"({"name": ["a"]})", R"({"logsizelimit": "big"})",
                           R"({"repeatrundisabled": {}})", R"({"index": {"a": 1}})"}) {
    EXPECT_THROW(ReadManifestSettings(ParseManifest(text), kDefaults), Json::Exception) << text;
  }
}

}  // namespace
}  // namespace duvo3
