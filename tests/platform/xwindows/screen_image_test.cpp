// Screen and clipboard images: a red fixture window read back from the screen and saved in
// every format the extensions name, rectangles cut to the screen, and images that xclip
// offers on the clipboard.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xlib.h>
#include "platform/ximage/screen_image.h"

#include <fstream>
#include <iterator>
#include <random>

#include "lib/base/temp_folder.h"
#include "platform/xwindows/fixture_process.h"
#include "platform/xwindows/x_display.h"

namespace duvo3::testing {
namespace {

std::string FirstBytes(const std::string& path, std::size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

bool FileExistsAt(const std::string& path) { return std::ifstream(path).good(); }

// True when every pixel is within `tolerance` of the colour.
bool AllPixels(GdkPixbuf* image, int red, int green, int blue, int tolerance) {
  const int channels = gdk_pixbuf_get_n_channels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (std::abs(p[0] - red) > tolerance || std::abs(p[1] - green) > tolerance ||
          std::abs(p[2] - blue) > tolerance) {
        return false;
      }
    }
  }
  return true;
}

bool SamePixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) || gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b)) {
    return false;
  }
  for (int y = 0; y < gdk_pixbuf_get_height(a); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(a); ++x) {
      const guchar* p = gdk_pixbuf_read_pixels(a) + y * gdk_pixbuf_get_rowstride(a) + x * gdk_pixbuf_get_n_channels(a);
      const guchar* q = gdk_pixbuf_read_pixels(b) + y * gdk_pixbuf_get_rowstride(b) + x * gdk_pixbuf_get_n_channels(b);
      if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return false;
    }
  }
  return true;
}

class ScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = ProcessDisplay();
    ASSERT_NE(display_, nullptr) << "the tests need an X display";
  }
  int ScreenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
  int ScreenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

  // xclip serving the file on the clipboard as `type` until the holder goes.
  std::unique_ptr<ChildProgram> OfferOnClipboard(const std::string& type, const std::string& path) {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    // An owner that was just ended may leave the clipboard later, and the next one's window
    // may get its id again: start from a clipboard nobody owns.
    EXPECT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, clipboard) == None; }, std::chrono::seconds(5)))
        << "another program owns the clipboard";
    auto owner = std::make_unique<ChildProgram>(
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-t", type, "-i", path}, false);
    EXPECT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, clipboard) != None; }, std::chrono::seconds(5)))
        << "xclip took no clipboard";
    return owner;
  }

  Display* display_ = nullptr;
  TempFolder folder_;
};

TEST_F(ScreenImageTest, AWindowsRegionIsSavedInTheFormatItsExtensionNames) {
  FixtureWindow red(display_, {"Duvo3FixtureRed", "Red", "red", "50", "60", "80", "40"});
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display_, red.window(), DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  GRef<GdkPixbuf> shot = CaptureScreen(display_, x, y, x + 80, y + 40);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(AllPixels(shot.get(), 255, 0, 0, 0));

  struct Case {
    const char* name;
    const char* format;  // gdk-pixbuf's name of what the file holds
    int tolerance;
  } cases[] = {
      {"shot.png", "png", 0},  {"shot.PNG", "png", 0},   {"shot.bmp", "bmp", 0},  {"shot.jpg", "jpeg", 8},
      {"shot.jpeg", "jpeg", 8}, {"shot.tif", "tiff", 0}, {"shot.tiff", "tiff", 0}, {"shot.ico", "ico", 0},
      {"shot.gif", "gif", 8},  // 256 colours of 5 bits a channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ / c.name;
    ASSERT_TRUE(SaveImageFile(shot.get(), path));
    int width = 0, height = 0;
    GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    ASSERT_NE(format, nullptr);
    gchar* formatName = gdk_pixbuf_format_get_name(format);
    EXPECT_STREQ(formatName, c.format);
    g_free(formatName);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 40);
    GRef<GdkPixbuf> saved(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(AllPixels(saved.get(), 255, 0, 0, c.tolerance));
  }
  for (const char* name : {"shot.xyz", "shot", "shot.png.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(SaveImageFile(shot.get(), folder_ / name));
    EXPECT_FALSE(FileExistsAt(folder_ / name));
  }
  EXPECT_FALSE(SaveImageFile(nullptr, folder_ / "none.png"));
}

TEST_F(ScreenImageTest, RectanglesAreCutToTheScreenAndEmptyOnesGiveNothing) {
  const int w = ScreenWidth(), h = ScreenHeight();
  struct Case {
    int left, top, right, bottom;
    int width, height;  // 0: no image
  } cases[] = {
      {-50, -50, 100, 100, 100, 100}, {w - 30, h - 20, w + 50, h + 40, 30, 20}, {0, 0, w, h, w, h},
      {10, 10, 10, 50, 0, 0},         {10, 50, 60, 10, 0, 0},                    {w + 10, 0, w + 20, 10, 0, 0},
      {-20, -20, -10, -10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) + "," +
                 std::to_string(c.bottom));
    GRef<GdkPixbuf> shot = CaptureScreen(display_, c.left, c.top, c.right, c.bottom);
    if (c.width == 0) {
      EXPECT_FALSE(shot);
      continue;
    }
    ASSERT_TRUE(shot);
    EXPECT_EQ(gdk_pixbuf_get_width(shot.get()), c.width);
    EXPECT_EQ(gdk_pixbuf_get_height(shot.get()), c.height);
  }
  // The cut keeps the screen's own corner.
  GRef<GdkPixbuf> cut = CaptureScreen(display_, -50, -50, 100, 100);
  GRef<GdkPixbuf> corner = CaptureScreen(display_, 0, 0, 100, 100);
  ASSERT_TRUE(cut && corner);
  EXPECT_TRUE(SamePixels(cut.get(), corner.get()));
}

TEST_F(ScreenImageTest, TheClipboardsImageIsReadAsPngOrBmpAndSavedAsBmp) {
  struct Case {
    const char* type;
    const char* file;
    const char* saver;
    int width, height;
    bool noise;  // big enough to come in pieces
  } cases[] = {
      {"image/png", "green.png", "png", 30, 20, false},
      {"image/bmp", "green.bmp", "bmp", 17, 9, false},
      {"image/png", "noise.png", "png", 800, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    GRef<GdkPixbuf> original(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, c.width, c.height));
    gdk_pixbuf_fill(original.get(), 0x00ff00ff);
    if (c.noise) {
      std::mt19937 random(7);
      guchar* pixels = gdk_pixbuf_get_pixels(original.get());
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < 3 * c.width; ++x) pixels[y * gdk_pixbuf_get_rowstride(original.get()) + x] = random() & 0xff;
      }
    }
    const std::string source = folder_ / c.file;
    ASSERT_TRUE(gdk_pixbuf_save(original.get(), source.c_str(), c.saver, nullptr, nullptr));
    auto owner = OfferOnClipboard(c.type, source);

    GRef<GdkPixbuf> read = ReadClipboardImage(display_);
    ASSERT_TRUE(read);
    EXPECT_TRUE(SamePixels(read.get(), original.get()));
    // Whatever the name says, the file is a BMP.
    const std::string target = folder_ / (std::string(c.file) + ".png");
    ASSERT_TRUE(SaveImageFileAs(read.get(), target, "bmp"));
    EXPECT_EQ(FirstBytes(target, 2), "BM");
  }
}

TEST_F(ScreenImageTest, AClipboardWithoutAnImageGivesNothing) {
  const std::string text = folder_ / "words.txt";
  std::ofstream(text) << "not an image";
  {
    auto owner = OfferOnClipboard("UTF8_STRING", text);
    EXPECT_FALSE(ReadClipboardImage(display_));
  }
  // Data that calls itself an image but is none.
  {
    auto owner = OfferOnClipboard("image/png", text);
    EXPECT_FALSE(ReadClipboardImage(display_));
  }
  // The owner has gone with its holder: nobody owns the clipboard.
  EXPECT_TRUE(WaitUntil([&] { return XGetSelectionOwner(display_, XInternAtom(display_, "CLIPBOARD", False)) == None; },
                        std::chrono::seconds(3)));
  EXPECT_FALSE(ReadClipboardImage(display_));
}

}  // namespace
}  // namespace duvo3::testing
