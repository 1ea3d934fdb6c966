// The small records of the host: application values for a new browser, the browser list,
// copy-data records and the system check.
#include <gtest/gtest.h>

#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/startup/copy_data.h"
#include "host/startup/system_check.h"
#include "host/common/app_settings.h"

namespace duvo3 {
namespace {

// Values a default-constructed AppInfo starts with; ReadManifestSettings falls back to the same
// log limit and flags.
TEST(AppInfo, ConstructedValues) {
  AppInfo info;
  EXPECT_EQ(info.logsizelimit, 1048576);
  EXPECT_TRUE(info.isDevMode);
  EXPECT_TRUE(info.repeatrundisabled);
  EXPECT_TRUE(info.showDownloadDlg);
  EXPECT_FALSE(info.silentDownload);
  EXPECT_EQ(info.manifest_version, 0);
}

TEST(AppInfoList, CarriesTheNineValuesInOrder) {
  AppSettings settings;
  ScopedSettings use(settings);
  settings.app_name = "名字";
  settings.app_folder = "/apps/hello/";
  settings.exe_folder = "/opt/duvo3/";
  settings.app_id = "hello-id";
  settings.launch_params = "[\"/opt/duvo3/duvo3\"]";
  settings.dev_mode = false;
  settings.program_file_name = "duvo3";
  settings.dll_folder = "/opt/duvo3/";
  const Json::Value list = MakeAppInfoList();
  ASSERT_EQ(list.size(), 9u);
  EXPECT_EQ(list[0].asString(), "名字");  // bytes pass unchanged
  EXPECT_EQ(list[1].asString(), "/apps/hello/");
  EXPECT_EQ(list[2].asString(), "/opt/duvo3/");
  EXPECT_EQ(list[3].asString(), "hello-id");
  EXPECT_EQ(list[4].asString(), "[\"/opt/duvo3/duvo3\"]");
  EXPECT_TRUE(list[5].isBool());
  EXPECT_FALSE(list[5].asBool());
  EXPECT_EQ(list[6].asString(), "duvo3");
  EXPECT_EQ(list[7].asString(), "/opt/duvo3/");
  EXPECT_TRUE(list[8].isDouble());
  EXPECT_EQ(list[8].asDouble(), 1.0);
  // Values are read at the call: a later change reaches only later lists.
  settings.dev_mode = true;
  // The list holds the values copied at its call, so changing settings afterwards leaves it
  // unchanged.
  EXPECT_FALSE(list[5].asBool());
  EXPECT_TRUE(MakeAppInfoList()[5].asBool());
}

TEST(BrowserList, FirstEntryWinsAndOneCloseRemovesOne) {
  // BrowserList is shared by the whole process, so it is cleared at the start and at the end to
  // keep other tests unaffected.
  BrowserList().clear();
  // A missing id gives browserId -1 and empty type, name and parent name.
  BrowserEntry none = FindBrowserEntry(7);
  EXPECT_EQ(none.browserId, -1);
  EXPECT_EQ(none.type + none.name + none.pname, "");
  AddBrowserEntry(7, kBrowserTypeWin, "first", "");
  AddBrowserEntry(8, kBrowserTypePage, "p", "first");
  AddBrowserEntry(7, kBrowserTypeApp, "second", "");
  // With two entries for id 7, lookup finds the first added, and each removal drops one entry; a
  // third removal returns false, leaving only entry 8.
  EXPECT_EQ(FindBrowserEntry(7).name, "first");
  EXPECT_EQ(FindBrowserEntry(8).pname, "first");
  EXPECT_TRUE(RemoveBrowserEntry(7));
  EXPECT_EQ(FindBrowserEntry(7).name, "second");
  EXPECT_TRUE(RemoveBrowserEntry(7));
  EXPECT_EQ(FindBrowserEntry(7).browserId, -1);
  EXPECT_FALSE(RemoveBrowserEntry(7));
  EXPECT_EQ(BrowserList().size(), 1u);
  BrowserList().clear();
}

TEST(AppCopyData, TextWithItsNul) {
  AppCopyData record = MakeAppCopyData("abc");
  EXPECT_EQ(record.dwData, 1u);
  // cbData counts the terminating NUL, so "abc" gives 4 and empty text gives 1; dwData is 1 for
  // this record.
  EXPECT_EQ(record.cbData, 4u);
  EXPECT_EQ(record.lpData, std::string("abc\0", 4));
  EXPECT_EQ(MakeAppCopyData("").cbData, 1u);
}

TEST(SendCopyDataToWindow, NoSuchWindow) {
  // With no window of that class the send returns false.
  EXPECT_FALSE(SendCopyDataToWindow("NoSuchClass-duvo3-test", "", "stop"));
}

TEST(SystemCheck, OldWindowsIsRefusedThisSystemIsNot) {
  struct Case {
    const char* name;
    bool refused;
  } cases[] = {
      {"Microsoft Windows XP Professional", true},
      {"Microsoft Windows 7 Ultimate", true},
      {"Microsoft Windows 10 Pro", false},
      {"Debian GNU/Linux 12 (bookworm)", false},
      {"", false},
  };
  // Windows XP and 7 are refused; Windows 10, Linux names and an empty name are not, and the
  // machine running the test must not be refused either.
  for (const auto& c : cases) EXPECT_EQ(IsRefusedSystem(c.name), c.refused) << c.name;
  EXPECT_FALSE(IsRefusedSystem(SystemProductName())) << SystemProductName();
}

}  // namespace
}  // namespace duvo3
