// Prints the colour of screen pixels as "R G B" lines, one for each "X,Y" argument, as the
// screen shows them (whatever window is on top there).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window root = DefaultRootWindow(display);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    int x = 0;
    int y = 0;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return 2;
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
      status = 1;
      std::printf("none\n");
      continue;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%lu %lu %lu\n", (pixel & image->red_mask) >> 16, (pixel & image->green_mask) >> 8,
                pixel & image->blue_mask);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return status;
}
