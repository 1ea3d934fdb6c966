#include "lib/base/content_types.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/base/app_values.h"
#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::TempFolder;
using testing::ValueGuard;
using TextMap = std::map<std::string, std::string>;

class ContentTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    ContentTypeMap().clear();
    ExeFolder() = dir_.path() + "/";
  }
  void TearDown() override { ContentTypeMap().clear(); }

  TempFolder dir_;
  ValueGuard<std::string> exe_folder_{ExeFolder()};
};

TEST_F(ContentTypes, ReadsTheTableInBothDirections) {
  std::string long_line = "x\ttext/long\t." + std::string(300, 'l') + "\n";
  dir_.Write("contentType.properties",
             "any text\timage/png\t.png, .apng\r\n"
             "x\t text/html \t.html,.htm\r\n"
             "only\ttwo fields\r\n"
             "x\t   \t.blank-type\r\n"
             "x\ttext/empty-list\t  \r\n"
             "x\timage/other\t.png\r\n"
             "x\ttext/plain\t.txt,,.text\tmore\tfields\n" +
                 long_line +
             "x\ttext/html\t.xhtml\n"
             "\t\ttext/shifted\t.sh\n");
  TextMap expected = {
      {".png", "image/png"},   {".apng", "image/png"},   {".html", "text/html"},
      {".htm", "text/html"},   {".txt", "text/plain"},   {".text", "text/plain"},
      {"." + std::string(300, 'l'), "text/long"},        {".xhtml", "text/html"},
  };
  EXPECT_EQ(LoadContentTypes(), expected);
  EXPECT_EQ(ContentTypeMap(), expected);

  TextMap reverse = {
      {"image/png", ".png"},    {"text/html", ".html"},     {"image/other", ".png"},
      {"text/plain", ".txt"},   {"text/long", "." + std::string(300, 'l')},
  };
  EXPECT_EQ(LoadExtensionsByContentType(), reverse);
}

TEST_F(ContentTypes, LoadingAgainKeepsTheFirstEntries) {
  dir_.Write("contentType.properties", "x\timage/png\t.png\n");
  LoadContentTypes();
  dir_.Write("contentType.properties", "x\timage/changed\t.png\nx\ttext/css\t.css\n");
  TextMap expected = {{".png", "image/png"}, {".css", "text/css"}};
  EXPECT_EQ(LoadContentTypes(), expected);
}

TEST_F(ContentTypes, AMissingTableIsNoError) {
  EXPECT_TRUE(LoadContentTypes().empty());
  EXPECT_TRUE(ContentTypeMap().empty());
  EXPECT_TRUE(LoadExtensionsByContentType().empty());
}

TEST(PageUrls, NormalizePageUrl) {
  ValueGuard<std::string> app_id(AppId());
  AppId() = "app-1";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "about:blank"},
      {"pages\\main.html", "duvo-app://app-1/pages/main.html"},
      {"index.html?x=1", "duvo-app://app-1/index.html?x=1"},
      {"https://host.test/a\\b", "https://host.test/a/b"},
      {"C:\\apps\\a.html", "C:/apps/a.html"},
      {"/home/user/app/a.html", "file:///home/user/app/a.html"},
      {"\\srv\\a.html", "file:///srv/a.html"},
  };
  for (auto& c : cases) {
    std::string url = c.in;
    NormalizePageUrl(url);
    EXPECT_EQ(url, c.out) << c.in;
  }
}

TEST(PageUrls, NormalizeResourceUrlRewritesOnlyPathsThatExist) {
  TempFolder dir;
  dir.Write("pages/a.html", "<p>");
  ValueGuard<std::string> app_id(AppId());
  ValueGuard<std::string> app_folder(AppFolder());
  ValueGuard<bool> dev_mode(DevMode());
  AppId() = "app-1";
  AppFolder() = dir.path() + "/";
  std::string saved_cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir.path());

  struct Case {
    bool dev;
    std::string in, out;
  } cases[] = {
      {false, "", "about:blank"},
      {false, "pages\\a.html?x=1", "duvo-app://app-1/pages/a.html?x=1"},
      {true, "pages\\a.html?x=1", "file://" + dir.path() + "/pages/a.html?x=1"},
      {false, "missing\\b.html", "missing/b.html"},
      {false, "?only=query", "?only=query"},
      {false, dir.path() + "/pages/a.html", "file://" + dir.path() + "/pages/a.html"},
      {true, dir.path() + "/pages/a.html", "file://" + dir.path() + "/pages/a.html"},
      {false, "https://host.test/x", "https://host.test/x"},
  };
  for (auto& c : cases) {
    DevMode() = c.dev;
    std::string url = c.in;
    NormalizeResourceUrl(url);
    EXPECT_EQ(url, c.out) << c.in << (c.dev ? " (dev)" : "");
  }
  std::filesystem::current_path(saved_cwd);
}

}  // namespace
}  // namespace duvo3
