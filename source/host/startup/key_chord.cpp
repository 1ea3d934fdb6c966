/*
 * Maps virtual-key codes to X keysyms, by arithmetic for four contiguous ranges and by a table for
 * the rest, and uses that mapping to inject a two-key chord through XTest. Both codes are mapped
 * before any display connection is opened, so an unmapped code costs nothing.
 */
#include "host/startup/key_chord.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

namespace duvo3 {

namespace {

// Several codes can share one keysym: 0x10 and 0xA0 both give XK_Shift_L.
struct VirtualKeyRow {
  uint32_t virtualKey;
  unsigned long keysym;
};

// Codes without a fixed character; letters, digits, F-keys and the number pad follow rules.
constexpr VirtualKeyRow kVirtualKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},       {0x0C, XK_Clear},     {0x0D, XK_Return},
    {0x10, XK_Shift_L},   {0x11, XK_Control_L}, {0x12, XK_Alt_L},     {0x13, XK_Pause},
    {0x14, XK_Caps_Lock}, {0x1B, XK_Escape},    {0x20, XK_space},     {0x21, XK_Prior},
    {0x22, XK_Next},      {0x23, XK_End},       {0x24, XK_Home},      {0x25, XK_Left},
    {0x26, XK_Up},        {0x27, XK_Right},     {0x28, XK_Down},      {0x2C, XK_Print},
    {0x2D, XK_Insert},    {0x2E, XK_Delete},    {0x5B, XK_Super_L},   {0x5C, XK_Super_R},
    {0x5D, XK_Menu},      {0x6A, XK_KP_Multiply}, {0x6B, XK_KP_Add},  {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide}, {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock}, {0xA0, XK_Shift_L}, {0xA1, XK_Shift_R},   {0xA2, XK_Control_L},
    {0xA3, XK_Control_R}, {0xA4, XK_Alt_L},     {0xA5, XK_Alt_R},     {0xBA, XK_semicolon},
    {0xBB, XK_equal},     {0xBC, XK_comma},     {0xBD, XK_minus},     {0xBE, XK_period},
    {0xBF, XK_slash},     {0xC0, XK_grave},     {0xDB, XK_bracketleft}, {0xDC, XK_backslash},
    {0xDD, XK_bracketright}, {0xDE, XK_apostrophe},
};

// Lets unique_ptr close the display on every return path of SendKeyChord, the early failures
// included.
struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

}  // namespace

unsigned long KeysymForVirtualKey(uint32_t virtualKey) {
  // Example: 0x43 lies in the second range and gives XK_a + 2, that is XK_c. The ranges are tested
  // before the table, so the table need not list them.
  if (virtualKey >= 0x30 && virtualKey <= 0x39) return XK_0 + (virtualKey - 0x30);
  if (virtualKey >= 0x41 && virtualKey <= 0x5A) return XK_a + (virtualKey - 0x41);
  if (virtualKey >= 0x60 && virtualKey <= 0x69) return XK_KP_0 + (virtualKey - 0x60);
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return XK_F1 + (virtualKey - 0x70);
  for (const auto& row : kVirtualKeys) {
    if (row.virtualKey == virtualKey) return row.keysym;
  }
  // Zero means no counterpart, and SendKeyChord refuses the chord on it.
  return 0;
}

int SendKeyChord(uint32_t keyA, uint32_t keyB) {
  unsigned long symA = KeysymForVirtualKey(keyA);
  unsigned long symB = KeysymForVirtualKey(keyB);
  if (symA == 0 || symB == 0) return 0;
  // A connection of its own: the caller may be on a GTK main loop whose display must not see
  // our requests interleaved with its own.
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return 0;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // Without the XTest extension no fake event can be made, so the chord is refused with 0.
  if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) return 0;
  KeyCode codeA = XKeysymToKeycode(display.get(), symA);
  KeyCode codeB = XKeysymToKeycode(display.get(), symB);
  // A keysym that has no key in the server's current keymap yields keycode 0.
  if (codeA == 0 || codeB == 0) return 0;
  // Both keys go down before either comes up, so the server sees A held while B is pressed, as a
  // modifier chord needs.
  XTestFakeKeyEvent(display.get(), codeA, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), codeB, True, CurrentTime);
  XTestFakeKeyEvent(display.get(), codeA, False, CurrentTime);
  XTestFakeKeyEvent(display.get(), codeB, False, CurrentTime);
  // Flushes the four requests and waits for the server before the deleter closes the connection.
  XSync(display.get(), False);
  return 4;
}

}  // namespace duvo3
