#include "platform/ximage/screen_image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

#include "platform/xwindows/x_display.h"

namespace duvo3 {
namespace {

struct ImageDestroyer {
  void operator()(XImage* image) const {
    if (image != nullptr) XDestroyImage(image);
  }
};

// One colour channel of a true-colour pixel, scaled to 8 bits.
class Channel {
 public:
  explicit Channel(unsigned long mask) : mask_(mask) {
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift_;
    }
    max_ = mask;
  }
  guchar Of(unsigned long pixel) const {
    if (max_ == 0) return 0;
    return static_cast<guchar>(((pixel & mask_) >> shift_) * 255 / max_);
  }

 private:
  unsigned long mask_;
  int shift_ = 0;
  unsigned long max_ = 0;
};

}  // namespace

GRef<GdkPixbuf> CaptureScreen(Display* display, int left, int top, int right, int bottom) {
  if (display == nullptr || right <= left || bottom <= top) return {};
  const int screen = DefaultScreen(display);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, DisplayWidth(display, screen));
  bottom = std::min(bottom, DisplayHeight(display, screen));
  if (right <= left || bottom <= top) return {};
  const int width = right - left;
  const int height = bottom - top;

  XErrorTrap trap(display);
  std::unique_ptr<XImage, ImageDestroyer> shot(XGetImage(display, RootWindow(display, screen), left, top,
                                                         static_cast<unsigned>(width),
                                                         static_cast<unsigned>(height), AllPlanes, ZPixmap));
  if (trap.Failed() || !shot) return {};
  const Channel red(shot->red_mask), green(shot->green_mask), blue(shot->blue_mask);
  GRef<GdkPixbuf> image(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  if (!image) return {};
  guchar* pixels = gdk_pixbuf_get_pixels(image.get());
  const int stride = gdk_pixbuf_get_rowstride(image.get());
  for (int y = 0; y < height; ++y) {
    guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(shot.get(), x, y);
      row[3 * x] = red.Of(pixel);
      row[3 * x + 1] = green.Of(pixel);
      row[3 * x + 2] = blue.Of(pixel);
    }
  }
  return image;
}

}  // namespace duvo3
