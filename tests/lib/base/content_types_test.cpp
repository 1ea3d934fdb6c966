/*
 * Loads a tab-separated contentType.properties from a folder into two maps: extension to type, and
 * type to its first extension. Also rewrites page paths into URLs. The fixture keeps the folder
 * and the types_ map that LoadContentTypes fills alongside the map it returns.
 */
#include "lib/base/content_types.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib/base/temp_folder.h"

namespace duvo3 {
namespace {

using testing::TempFolder;
using TextMap = std::map<std::string, std::string>;

class ContentTypes : public ::testing::Test {
 protected:
  // The folder goes in with a trailing slash, and types_ outlives each call, which the reload test
  // depends on.
  TextMap Load() { return LoadContentTypes(folder(), types_); }
  TextMap Extensions() { return LoadExtensionsByContentType(folder()); }
  std::string folder() const { return dir_.path() + "/"; }

  TempFolder dir_;
  TextMap types_;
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
  // Fields are trimmed and comma lists are split. A line with only two fields, a blank type, an
  // empty list or an empty item adds nothing, and fields past the third are ignored. The later
  // image/other .png line does not replace the first .png. The last line starts with two tabs, so
  // its type field is empty and it adds nothing.
  TextMap expected = {
      {".png", "image/png"},   {".apng", "image/png"},   {".html", "text/html"},
      {".htm", "text/html"},   {".txt", "text/plain"},   {".text", "text/plain"},
      {"." + std::string(300, 'l'), "text/long"},        {".xhtml", "text/html"},
  };
  EXPECT_EQ(Load(), expected);
  EXPECT_EQ(types_, expected);

  // Each type keeps the first extension from its first line. image/other still gets .png although
  // .png maps forward to image/png, and text/html keeps .html over the later .xhtml.
  TextMap reverse = {
      {"image/png", ".png"},    {"text/html", ".html"},     {"image/other", ".png"},
      {"text/plain", ".txt"},   {"text/long", "." + std::string(300, 'l')},
  };
  EXPECT_EQ(Extensions(), reverse);
}

TEST_F(ContentTypes, LoadingAgainKeepsTheFirstEntries) {
  dir_.Write("contentType.properties", "x\timage/png\t.png\n");
  Load();
  dir_.Write("contentType.properties", "x\timage/changed\t.png\nx\ttext/css\t.css\n");
  TextMap expected = {{".png", "image/png"}, {".css", "text/css"}};
  // The second load adds to types_, so the first load's .png entry is kept and only .css is new.
  EXPECT_EQ(Load(), expected);
}

TEST_F(ContentTypes, AMissingTableIsNoError) {
  EXPECT_TRUE(Load().empty());
  EXPECT_TRUE(types_.empty());
  EXPECT_TRUE(Extensions().empty());
}

TEST(PageUrls, NormalizePageUrl) {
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
    NormalizePageUrl(url, "app-1");
    EXPECT_EQ(url, c.out) << c.in;
  }
}

}  // namespace
}  // namespace duvo3
