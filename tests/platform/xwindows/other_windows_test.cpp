// Other programs' windows on a display with a window manager: found by class and title, their
// titles read and set, clicked, shown, hidden, minimised, raised and moved, and bad window ids
// that end nothing.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xlib.h>
#include "platform/xwindows/other_windows.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/xwindows/x_display.h"
#include "platform/xwindows/fixture_process.h"

namespace duvo3::testing {
namespace {

// What a command-line tool prints; "" when it fails.
std::string ToolOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

// The number after `label` in the text; -1 when it is not there.
long NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}

// No client of the display owns ids this high, so this one names no window.
constexpr Window kNoWindow = 0x1fffff00;

class OtherWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = ProcessDisplay();
    ASSERT_NE(display_, nullptr) << "the tests need an X display";
    manager_ = std::make_unique<WindowManager>(display_);
    ASSERT_TRUE(HasWindowManager(display_)) << "openbox did not start";
  }

  Display* display_ = nullptr;
  std::unique_ptr<WindowManager> manager_;
};

TEST_F(OtherWindowsTest, FindsTopLevelWindowsByClassAndTitleAndChildrenBelowAParent) {
  FixtureWindow first(display_, {"Duvo3FixtureA", "First fixture", "white", "10", "10", "120", "90",
                                 "--child", "Duvo3FixtureChild", "inner"});
  FixtureWindow second(display_, {"Duvo3FixtureB", "Second fixture"});
  using Text = std::optional<std::string>;
  struct Case {
    Text className, title;
    Window expected;
  } cases[] = {
      {"Duvo3FixtureA", std::nullopt, first.window()},
      {"duvo3fixturea", std::nullopt, first.window()},
      {std::nullopt, "second FIXTURE", second.window()},
      {"Duvo3FixtureB", "Second fixture", second.window()},
      {"Duvo3FixtureA", "Second fixture", None},
      {"Duvo3FixtureChild", std::nullopt, None},  // not a top-level window
      {"NoSuchClass", std::nullopt, None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className.value_or("(none)") + " / " + c.title.value_or("(none)"));
    EXPECT_EQ(FindOtherWindow(display_, None, None, c.className, c.title), c.expected);
  }
  const std::vector<Window> topLevels = TopLevelWindows(display_);
  const auto position = [&](Window w) { return std::find(topLevels.begin(), topLevels.end(), w) - topLevels.begin(); };
  // The later window opens above the earlier one.
  EXPECT_LT(position(second.window()), position(first.window()));
  EXPECT_LT(position(first.window()), static_cast<long>(topLevels.size()));

  EXPECT_EQ(FindOtherWindow(display_, first.window(), None, "duvo3fixturechild", "INNER"), first.child());
  EXPECT_EQ(FindOtherWindow(display_, first.window(), None, std::nullopt, std::nullopt), first.child());
  EXPECT_EQ(FindOtherWindow(display_, first.window(), first.child(), std::nullopt, std::nullopt), None);
  EXPECT_EQ(FindOtherWindow(display_, first.window(), second.window(), std::nullopt, std::nullopt), None);
  EXPECT_EQ(FindOtherWindow(display_, None, second.window(), "Duvo3FixtureA", std::nullopt), first.window());
  EXPECT_EQ(FindOtherWindow(display_, None, first.window(), "Duvo3FixtureB", std::nullopt), None);
}

TEST_F(OtherWindowsTest, TitlesAndClassesAreReadAndTitlesSet) {
  FixtureWindow fixture(display_, {"Duvo3FixtureT", "Old title"});
  EXPECT_EQ(OtherWindowTitle(display_, fixture.window()), "Old title");
  EXPECT_EQ(OtherWindowClass(display_, fixture.window()), "Duvo3FixtureT");

  const std::string title = "Neuer Titel \xC3\xBC \xE2\x82\xAC " + std::string(300, 'x');
  ASSERT_TRUE(SetOtherWindowTitle(display_, fixture.window(), title));
  EXPECT_EQ(OtherWindowTitle(display_, fixture.window()), title);
  EXPECT_EQ(FindOtherWindow(display_, None, None, std::nullopt, title), fixture.window());
  // Programs that read only the older property see the new title as well.
  XDeleteProperty(display_, fixture.window(), XInternAtom(display_, "_NET_WM_NAME", False));
  EXPECT_EQ(OtherWindowTitle(display_, fixture.window()), title);
}

TEST_F(OtherWindowsTest, AClickReachesTheProgramAtItsWindowsCorner) {
  FixtureWindow fixture(display_, {"Duvo3FixtureC", "Click me"});
  ASSERT_TRUE(ClickOtherWindow(display_, fixture.window()));
  // The fixture counts the click in a property of its window, in its own time.
  EXPECT_TRUE(WaitUntil(
      [&] {
        auto clicks = WindowLongs(display_, fixture.window(), "DUVO3_FIXTURE_CLICKS");
        return clicks && clicks->size() == 1 && clicks->front() == 1;
      },
      std::chrono::seconds(3)));
}

TEST_F(OtherWindowsTest, ShowHideMinimiseRestoreAndRaise) {
  FixtureWindow lower(display_, {"Duvo3FixtureL", "Lower"});
  FixtureWindow upper(display_, {"Duvo3FixtureU", "Upper"});
  const Window w = lower.window();
  const auto xwininfoState = [&] {
    const std::string text = ToolOutput("xwininfo -id " + std::to_string(w));
    const std::size_t at = text.find("Map State: ");
    return at == std::string::npos ? std::string() : text.substr(at + 11, text.find('\n', at) - at - 11);
  };
  EXPECT_TRUE(IsOtherWindowVisible(display_, w));

  EXPECT_TRUE(ShowOtherWindow(display_, w, 0));
  EXPECT_EQ(xwininfoState(), "IsUnMapped");
  EXPECT_FALSE(IsOtherWindowVisible(display_, w));
  // A hidden window is still found, as Windows finds hidden windows.
  EXPECT_EQ(FindOtherWindow(display_, None, None, "Duvo3FixtureL", std::nullopt), w);
  EXPECT_FALSE(ShowOtherWindow(display_, w, 0));

  EXPECT_FALSE(ShowOtherWindow(display_, w, 5));
  EXPECT_EQ(xwininfoState(), "IsViewable");

  ASSERT_TRUE(MinimiseOtherWindow(display_, w));
  EXPECT_TRUE(IsOtherWindowMinimised(display_, w));
  EXPECT_NE(ToolOutput("xprop -id " + std::to_string(w) + " WM_STATE").find("Iconic"), std::string::npos);
  // Minimised is still visible, as on Windows, and the window is still open.
  EXPECT_TRUE(IsOtherWindowVisible(display_, w));
  EXPECT_TRUE(ShowOtherWindow(display_, w, 9));
  EXPECT_EQ(xwininfoState(), "IsViewable");
  EXPECT_FALSE(IsOtherWindowMinimised(display_, w));

  ASSERT_TRUE(RaiseOtherWindow(display_, w));
  EXPECT_EQ(TopLevelWindows(display_).front(), w);
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%lx", w);
  EXPECT_NE(ToolOutput("xprop -root _NET_ACTIVE_WINDOW").find(hex), std::string::npos);
}

TEST_F(OtherWindowsTest, AMovedWindowsFrameTakesTheRectangle) {
  FixtureWindow fixture(display_, {"Duvo3FixtureM", "Move me"});
  const Window w = fixture.window();
  const auto extents = WindowLongs(display_, w, "_NET_FRAME_EXTENTS");
  ASSERT_TRUE(extents && extents->size() == 4);
  const long left = static_cast<long>((*extents)[0]), right = static_cast<long>((*extents)[1]);
  const long top = static_cast<long>((*extents)[2]), bottom = static_cast<long>((*extents)[3]);
  struct Case {
    int x, y, width, height;
  } cases[] = {{100, 120, 400, 300}, {30, 40, 250, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_TRUE(MoveOtherWindow(display_, w, c.x, c.y, c.width, c.height));
    const std::string info = ToolOutput("xwininfo -id " + std::to_string(w));
    EXPECT_EQ(NumberAfter(info, "Absolute upper-left X:"), c.x + left) << info;
    EXPECT_EQ(NumberAfter(info, "Absolute upper-left Y:"), c.y + top);
    EXPECT_EQ(NumberAfter(info, "Width:"), c.width - left - right);
    EXPECT_EQ(NumberAfter(info, "Height:"), c.height - top - bottom);
  }
}

TEST_F(OtherWindowsTest, BadWindowIdsGiveNothingAndEndNothing) {
  EXPECT_EQ(OtherWindowTitle(display_, kNoWindow), "");
  EXPECT_EQ(OtherWindowClass(display_, kNoWindow), "");
  EXPECT_FALSE(SetOtherWindowTitle(display_, kNoWindow, "x"));
  EXPECT_FALSE(ClickOtherWindow(display_, kNoWindow));
  EXPECT_FALSE(IsOtherWindowVisible(display_, kNoWindow));
  for (int command : {0, 1, 3, 5, 6, 9}) EXPECT_FALSE(ShowOtherWindow(display_, kNoWindow, command));
  EXPECT_FALSE(MinimiseOtherWindow(display_, kNoWindow));
  EXPECT_FALSE(RaiseOtherWindow(display_, kNoWindow));
  EXPECT_FALSE(MoveOtherWindow(display_, kNoWindow, 0, 0, 10, 10));
  EXPECT_EQ(FindOtherWindow(display_, kNoWindow, None, std::nullopt, std::nullopt), None);
  // The process and its connection go on.
  FixtureWindow fixture(display_, {"Duvo3FixtureE", "After the errors"});
  EXPECT_EQ(FindOtherWindow(display_, None, None, "Duvo3FixtureE", std::nullopt), fixture.window());
}

}  // namespace
}  // namespace duvo3::testing
