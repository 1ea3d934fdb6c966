// A window of known class and title for the tests of other programs' windows, screen images
// and the clipboard: a plain X program, so that what a test sees is only what it asked for.
//
// Usage: duvo3_fixture_window CLASS TITLE [COLOR [X Y WIDTH HEIGHT]] [--child CLASS TITLE]
// Prints the window's id (decimal) and, with --child, the child's id on the next line, then
// serves the window until it is killed. Every left click (press and release) on the window is
// counted in its property DUVO3_FIXTURE_CLICKS (CARDINAL).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void SetTitle(Display* display, Window window, const char* title) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  XStoreName(display, window, title);
}

void SetClass(Display* display, Window window, const char* name) {
  XClassHint hint{const_cast<char*>(name), const_cast<char*>(name)};
  XSetClassHint(display, window, &hint);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  unsigned long background = WhitePixel(display, screen);
  int x = 0, y = 0, width = 200, height = 150;
  int next = 3;
  if (argc > next && std::strcmp(argv[next], "--child") != 0) {
    XColor exact{}, shown{};
    if (XAllocNamedColor(display, DefaultColormap(display, screen), argv[next], &shown, &exact)) {
      background = shown.pixel;
    }
    ++next;
    if (argc >= next + 4 && std::strcmp(argv[next], "--child") != 0) {
      x = std::atoi(argv[next]);
      y = std::atoi(argv[next + 1]);
      width = std::atoi(argv[next + 2]);
      height = std::atoi(argv[next + 3]);
      next += 4;
    }
  }
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                      background, background);
  SetClass(display, window, argv[1]);
  SetTitle(display, window, argv[2]);
  // As toolkits do, so that whoever started this program can tell its window.
  long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = width;
  size.height = height;
  XSetWMNormalHints(display, window, &size);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, ButtonPressMask | ButtonReleaseMask);
  std::printf("%lu\n", window);
  if (argc >= next + 3 && std::strcmp(argv[next], "--child") == 0) {
    Window child = XCreateSimpleWindow(display, window, 5, 5, 20, 20, 0, background, background);
    SetClass(display, child, argv[next + 1]);
    SetTitle(display, child, argv[next + 2]);
    XMapWindow(display, child);
    std::printf("%lu\n", child);
  }
  XMapWindow(display, window);
  XSync(display, False);
  std::fflush(stdout);

  Atom clicksAtom = XInternAtom(display, "DUVO3_FIXTURE_CLICKS", False);
  unsigned long clicks = 0;
  bool pressed = false;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ButtonPress && event.xbutton.button == Button1 && event.xbutton.x == 0 &&
        event.xbutton.y == 0) {
      pressed = true;
    } else if (event.type == ButtonRelease && event.xbutton.button == Button1 && pressed) {
      pressed = false;
      ++clicks;
      XChangeProperty(display, window, clicksAtom, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&clicks), 1);
      XFlush(display);
    }
  }
}
