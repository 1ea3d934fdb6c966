// The user's input as the X server sees it: keys and the mouse put into its input queue
// (XTest) as if the user gave them, the primary screen's size that mouse positions are
// measured on, and how long the user has not touched keyboard or mouse.
#pragma once

#include <cstdint>
#include <vector>

namespace duvo3 {

// X keysym for a Windows virtual-key code, or 0 when the code has no counterpart here.
unsigned long KeysymForVirtualKey(std::uint32_t virtualKey);

// Every key down in the order given, then every key up in the same order: two keys make a
// chord (A down, B down, A up, B up). Codes are Windows virtual-key codes. Returns the number
// of events sent: 2 per key, or 0 when there is no display or no XTest, or a code has no key
// (then nothing is sent).
int SendKeyStrokes(const std::vector<std::uint32_t>& virtualKeys);

struct ScreenSize {
  int width = 0;
  int height = 0;
};

// The primary monitor's size; zero without a display.
ScreenSize PrimaryScreenSize();

// One thing the X server is asked to do with the mouse.
struct MouseStep {
  enum class Kind { kMoveTo, kMoveBy, kPress, kRelease };
  Kind kind;
  int x = 0;  // kMoveTo: pixels; kMoveBy: the offset
  int y = 0;
  int button = 0;  // X button: 1 left, 2 middle, 3 right

  bool operator==(const MouseStep&) const = default;
};

// Runs the steps in order; false without a display or the XTest extension.
bool RunMouseSteps(const std::vector<MouseStep>& steps);

// Milliseconds since the last input on the display, from the X screen-saver extension; 0 when
// there is no display or no extension. Wraps as a 32-bit tick count would. Asks through the
// process's connection (ProcessDisplay), so it keeps to that connection's thread.
std::uint32_t IdleMilliseconds();

}  // namespace duvo3
