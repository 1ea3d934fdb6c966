// Asks a top-level window, found by WM_CLASS and title, to close the way a window manager
// does: a WM_DELETE_WINDOW client message. Exit code 0 when the request was sent, 1 when no
// such window was found, 2 without a display.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>

#include "e2e/support/x11_close_request.h"
#include "platform/copydata/x11_window_finder.h"

namespace {

// The end-to-end tests share one display: a window of another test may vanish while the
// search reads it, which is no reason to end this program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CLASS TITLE\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  XSetErrorHandler(&IgnoreXErrors);
  Window window = duvo3::FindTopLevelWindow(display, argv[1], argv[2]);
  if (window == None) {
    XCloseDisplay(display);
    return 1;
  }
  duvo3::e2e::SendCloseRequest(display, window);
  XCloseDisplay(display);
  return 0;
}
