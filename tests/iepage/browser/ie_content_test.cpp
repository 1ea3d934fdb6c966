// What an IE page's url option makes it show, and how the application file of an application
// URL is found: inside the application folder only, whatever the process's current folder.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "iepage/browser/ie_content.h"
#include "iepage/browser/ie_page_core.h"
#include "host/browser/browser_client.h"
#include "host/common/app_settings.h"
#include "host/startup/manifest.h"

namespace duvo3 {
namespace {

// Only an address that begins with the application's own prefix (or a relative path) names an
// application file: one that merely carries it, in its query or path, is another origin's
// address and is navigated to, as is another application's.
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
      {"DUVO-APP://IE-APP/page.html", IeLoadKind::kAppContent, "DUVO-APP://IE-APP/page.html"},
      {"http://127.0.0.1:8000/down?x&duvo-app://ie-app/page.html", IeLoadKind::kNavigate,
       "http://127.0.0.1:8000/down?x&duvo-app://ie-app/page.html"},
      {"http://127.0.0.1:8000/duvo-app://ie-app/page.html", IeLoadKind::kNavigate,
       "http://127.0.0.1:8000/duvo-app://ie-app/page.html"},
      {"duvo-app://other/page.html?duvo-app://ie-app/page.html", IeLoadKind::kNavigate,
       "duvo-app://other/page.html?duvo-app://ie-app/page.html"},
      {"duvo-app://ie-app.evil/page.html", IeLoadKind::kNavigate, "duvo-app://ie-app.evil/page.html"},
  };
  for (const Case& c : cases) {
    const IeLoad load = IeLoadOf(c.url);
    EXPECT_EQ(load.kind, c.kind) << c.url;
    if (c.kind != IeLoadKind::kNothing) {
      EXPECT_EQ(load.url, c.loaded) << c.url;
    }
  }
}

// The host loads an address of the application scheme into an IE page only for the host itself,
// the application's own pages and trusted origins' pages, every document that may have asked
// included; any other address for anyone.
TEST(IeStarterTest, OnlyTrustedStartersHaveApplicationAddressesLoaded) {
  ProcessSettings().app_id = "ie-app";
  TrustedOriginTexts() = {"http://127.0.0.1:8000"};
  const LoadStarter unknown = LoadStarter::Document("");
  const LoadStarter stranger = LoadStarter::Document("http://127.0.0.1:9000/attack.html");
  LoadStarter trustedWithStranger = LoadStarter::Document("http://127.0.0.1:8000/page.html");
  trustedWithStranger.mayAlsoBe = {"duvo-app://ie-app/index.html", "http://127.0.0.1:9000/frame.html"};
  struct Case {
    const char* what;
    const char* url;
    LoadStarter starter;
    bool loaded;
  };
  const Case cases[] = {
      {"another origin's address, for a stranger", "http://127.0.0.1:9000/x?&duvo-app://ie-app/page.html",
       stranger, true},
      {"another origin's address, for nobody known", "about:blank", unknown, true},
      {"the application's address, for the host", "duvo-app://ie-app/page.html", LoadStarter(), true},
      {"the application's address, for its own page", "duvo-app://ie-app/page.html",
       LoadStarter::Document("duvo-app://ie-app/index.html"), true},
      {"the application's address, for a trusted origin", "duvo-app://ie-app/page.html",
       LoadStarter::Document("http://127.0.0.1:8000/page.html"), true},
      {"the application's address, for a stranger", "duvo-app://ie-app/page.html", stranger, false},
      {"the application's address, for nobody known", "duvo-app://ie-app/page.html", unknown, false},
      {"the application's address, for a trusted page that a stranger's frame may have been",
       "duvo-app://ie-app/page.html", trustedWithStranger, false},
      {"the scheme in capitals, for a stranger", "DUVO-APP://IE-APP/page.html", stranger, false},
      {"another application's address, for a stranger", "duvo-app://other/page.html", stranger, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BrowserClient::AppMayLoad(c.url, c.starter), c.loaded) << c.what;
  }
  TrustedOriginTexts().clear();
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
// application's prefix, a URL without the prefix and one that carries the prefix after its start
// read nothing. The current folder, set to the folder that holds the outside file, changes
// nothing.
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
      {"http://127.0.0.1:8000/down?x&duvo-app://ie-app/page.html", nullptr},
      {"duvo-app://other/duvo-app://ie-app/page.html", nullptr},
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
