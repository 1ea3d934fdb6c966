// Windows key codes on X: their keysyms, and keys put into the X server's input queue that
// reach the focused window in their order; the idle time since the last input.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/xwindows/x_input.h"

namespace duvo3 {
namespace {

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
  EXPECT_EQ(SendKeyStrokes({0x12, 0xFF}), 0);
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
  // A grab keeps the keys ours even if another test moves the focus meanwhile; a test that
  // holds the keyboard on the same display lets it go within its own bounds.
  int grab = GrabNotViewable;
  const auto grabDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (grab != GrabSuccess && std::chrono::steady_clock::now() < grabDeadline) {
    grab = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (grab != GrabSuccess) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (grab != GrabSuccess) XCloseDisplay(display);
  ASSERT_EQ(grab, GrabSuccess) << "another client held the keyboard for a minute";
  XSync(display, False);
  EXPECT_EQ(SendKeyStrokes({0x10, 0x41}), 4);  // Shift, A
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

// The idle time comes from the server's screen saver extension, whose client library is opened
// by the first question: it grows while no input comes.
TEST(IdleTime, GrowsWhileNoInputComes) {
  const std::uint32_t first = IdleMilliseconds();
  std::uint32_t later = first;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (later <= first && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    later = IdleMilliseconds();
  }
  EXPECT_GT(later, first);
}

}  // namespace
}  // namespace duvo3
