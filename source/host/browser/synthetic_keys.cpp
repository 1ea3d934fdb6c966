#include "host/browser/synthetic_keys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>

#include "host/startup/key_chord.h"

namespace duvo3 {

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

}  // namespace

int SendKeyStrokes(const std::vector<std::uint32_t>& virtualKeys) {
  if (virtualKeys.empty()) return 0;
  // A connection of its own, as the GTK main loop's display must not see our requests
  // interleaved with its own.
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return 0;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) return 0;
  std::vector<KeyCode> codes;
  for (std::uint32_t key : virtualKeys) {
    const unsigned long symbol = KeysymForVirtualKey(key);
    const KeyCode code = symbol == 0 ? 0 : XKeysymToKeycode(display.get(), symbol);
    if (code == 0) return 0;
    codes.push_back(code);
  }
  for (KeyCode code : codes) XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
  for (KeyCode code : codes) XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
  XSync(display.get(), False);
  return static_cast<int>(codes.size() * 2);
}

}  // namespace duvo3
