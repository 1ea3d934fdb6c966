// The small records of the host: application values for a new browser, the browser list,
// copy-data records, key codes and the system check.
#include <gtest/gtest.h>

#include "host/startup/app_info.h"
#include "host/startup/browser_list.h"
#include "host/startup/copy_data.h"
#include "host/startup/key_chord.h"
#include "host/startup/system_check.h"
#include "lib/base/app_values.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace duvo3 {
namespace {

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
  AppName() = "名字";
  AppFolder() = "/apps/hello/";
  ExeFolder() = "/opt/duvo3/";
  AppId() = "hello-id";
  LaunchParams() = "[\"/opt/duvo3/duvo3\"]";
  DevMode() = false;
  ProgramFileName() = "duvo3";
  DllFolder() = "/opt/duvo3/";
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
  DevMode() = true;
  EXPECT_FALSE(list[5].asBool());
  EXPECT_TRUE(MakeAppInfoList()[5].asBool());
}

TEST(BrowserList, FirstEntryWinsAndOneCloseRemovesOne) {
  BrowserList().clear();
  BrowserEntry none = FindBrowserEntry(7);
  EXPECT_EQ(none.browserId, -1);
  EXPECT_EQ(none.type + none.name + none.pname, "");
  AddBrowserEntry(7, kBrowserTypeWin, "first", "");
  AddBrowserEntry(8, kBrowserTypePage, "p", "first");
  AddBrowserEntry(7, kBrowserTypeApp, "second", "");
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
  EXPECT_EQ(record.cbData, 4u);
  EXPECT_EQ(record.lpData, std::string("abc\0", 4));
  EXPECT_EQ(MakeAppCopyData("").cbData, 1u);
}

TEST(SendCopyDataToWindow, NoSuchWindow) {
  EXPECT_FALSE(SendCopyDataToWindow("NoSuchClass-duvo3-test", "", "stop"));
}

TEST(KeyChord, VirtualKeysToKeysyms) {
  struct Case {
    uint32_t virtualKey;
    unsigned long keysym;
  } cases[] = {
      {0x12, XK_Alt_L}, {0x73, XK_F4}, {0x70, XK_F1},   {0x87, XK_F24},  {0x41, XK_a},
      {0x5A, XK_z},     {0x30, XK_0},  {0x39, XK_9},    {0x0D, XK_Return}, {0x60, XK_KP_0},
      {0x11, XK_Control_L}, {0x10, XK_Shift_L}, {0x2E, XK_Delete}, {0x00, 0}, {0xFF, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeysymForVirtualKey(c.virtualKey), c.keysym) << c.virtualKey;
  // A code without a key sends nothing.
  EXPECT_EQ(SendKeyChord(0x12, 0xFF), 0);
}

// The chord reaches the X server in its order: A down, B down, A up, B up.
TEST(KeyChord, ArrivesInOrderOnTheDisplay) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display";
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 40, 40, 0, 0, 0);
  XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
  XMapRaised(display, window);
  for (XEvent e;;) {
    XNextEvent(display, &e);
    if (e.type == MapNotify) break;
  }
  // A grab keeps the keys ours even if another test moves the focus meanwhile.
  int grab = GrabNotViewable;
  for (int i = 0; i < 50 && grab != GrabSuccess; ++i) {
    grab = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (grab != GrabSuccess) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (grab != GrabSuccess) {
    XCloseDisplay(display);
    GTEST_SKIP() << "keyboard busy";
  }
  XSync(display, False);
  EXPECT_EQ(SendKeyChord(0x10, 0x41), 4);  // Shift, A
  std::vector<std::pair<int, KeySym>> seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (seen.size() < 4 && std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0 && seen.size() < 4) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == KeyPress || e.type == KeyRelease) {
        seen.emplace_back(e.type, XLookupKeysym(&e.xkey, 0));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XUngrabKeyboard(display, CurrentTime);
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  std::vector<std::pair<int, KeySym>> expected = {
      {KeyPress, XK_Shift_L}, {KeyPress, XK_a}, {KeyRelease, XK_Shift_L}, {KeyRelease, XK_a}};
  EXPECT_EQ(seen, expected);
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
  for (const auto& c : cases) EXPECT_EQ(IsRefusedSystem(c.name), c.refused) << c.name;
  EXPECT_FALSE(IsRefusedSystem(SystemProductName())) << SystemProductName();
}

}  // namespace
}  // namespace duvo3
