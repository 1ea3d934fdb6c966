// What an IE page's url option makes it show, and how the application file of an application
// URL is found: inside the application folder only, whatever the process's current folder.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "iepage/browser/ie_content.h"
#include "host/common/app_settings.h"

namespace duvo3 {
namespace {

TEST(IeLoadTest, TheUrlOptionChoosesNothingAnApplicationFileOrANavigation) {
  ProcessSettings().app_id = "ie-app";
  struct Case {
    const char* url;
    IeLoadKind kind;
    const char* loaded;
  };
  const Case cases[] = {
      {"", IeLoadKind::kNothing, ""},
      {"http:///", IeLoadKind::kNothing, ""},
      {"page.html", IeLoadKind::kAppContent, "duvo-app://ie-app/page.html"},
      {"sub\\page.html?x=1", IeLoadKind::kAppContent, "duvo-app://ie-app/sub/page.html?x=1"},
      {"duvo-app://ie-app/page.html", IeLoadKind::kAppContent, "duvo-app://ie-app/page.html"},
      {"http://127.0.0.1:8000/", IeLoadKind::kNavigate, "http://127.0.0.1:8000/"},
      {"about:blank", IeLoadKind::kNavigate, "about:blank"},
  };
  for (const Case& c : cases) {
    const IeLoad load = IeLoadOf(c.url);
    EXPECT_EQ(load.kind, c.kind) << c.url;
    if (c.kind != IeLoadKind::kNothing) EXPECT_EQ(load.url, c.loaded) << c.url;
  }
}

class IeContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folderTemplate[] = "/tmp/duvo3-ie-content-XXXXXX";
    root_ = mkdtemp(folderTemplate);
    app_ = root_ + "/app/";
    ASSERT_EQ(system(("mkdir -p " + app_ + "sub").c_str()), 0);
    Write(app_ + "page.html", "inside");
    Write(app_ + "sub/deep.html", "deeper");
    Write(root_ + "/secret.html", "outside");
    ASSERT_EQ(symlink((root_ + "/secret.html").c_str(), (app_ + "link.html").c_str()), 0);
  }
  void TearDown() override { system(("rm -rf " + root_).c_str()); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }

  AppSchemeHandlerFactory Files() const {
    AppSchemeHandlerFactory::Settings settings;
    settings.appFolder = app_;
    settings.devMode = true;
    settings.appId = "ie-app";
    return AppSchemeHandlerFactory(settings);
  }

  std::string root_;
  std::string app_;
};

// The path after the application's prefix is read from the application folder, without its
// query and fragment; a ".." part, an absolute path, a link out of the folder, another
// application's prefix and a URL without the prefix read nothing. The current folder, set to
// the folder that holds the outside file, changes nothing.
TEST_F(IeContentTest, OnlyFilesInsideTheApplicationFolderAreRead) {
  ASSERT_EQ(chdir(root_.c_str()), 0);
  const AppSchemeHandlerFactory files = Files();
  struct Case {
    const char* url;
    const char* body;  // null: nothing is read
  };
  const Case cases[] = {
      {"duvo-app://ie-app/page.html", "inside"},
      {"duvo-app://ie-app/page.html?x=1#top", "inside"},
      {"duvo-app://ie-app/sub/deep.html", "deeper"},
      {"duvo-app://ie-app/sub/../page.html", nullptr},
      {"duvo-app://ie-app/../secret.html", nullptr},
      {"duvo-app://ie-app//tmp/secret.html", nullptr},
      {"duvo-app://ie-app/link.html", nullptr},
      {"duvo-app://ie-app/missing.html", nullptr},
      {"duvo-app://other/page.html", nullptr},
      {"secret.html", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<AppResource> read = ReadIePageContent(files, c.url, "ie-app");
    if (c.body == nullptr) {
      EXPECT_FALSE(read.has_value()) << c.url;
      continue;
    }
    ASSERT_TRUE(read.has_value()) << c.url;
    EXPECT_EQ(read->body, c.body) << c.url;
  }
}

}  // namespace
}  // namespace duvo3
