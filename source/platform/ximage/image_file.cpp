// Image files by extension: gdk-pixbuf's savers, and giflib for GIF, which gdk-pixbuf reads
// but cannot write.
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <vector>

#include "lib/base/files.h"
#include "lib/base/shared_library.h"
#include "platform/ximage/screen_image.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {
namespace {

struct ImageFormat {
  std::vector<std::string_view> extensions;
  const char* saver;  // a gdk-pixbuf saver; null for GIF
};

const ImageFormat kFormats[] = {
    {{"bmp", "dib", "rle"}, "bmp"},
    {{"jpg", "jpeg", "jpe", "jfif"}, "jpeg"},
    {{"png"}, "png"},
    {{"tif", "tiff"}, "tiff"},
    {{"ico"}, "ico"},
    {{"gif"}, nullptr},
};

std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

gboolean WriteToStream(const gchar* data, gsize size, GError**, gpointer stream) {
  return std::fwrite(data, 1, size, static_cast<std::FILE*>(stream)) == size;
}

// giflib, opened by the first GIF written rather than by every process of the program at its
// start.
struct GifLibrary {
  decltype(&::GifQuantizeBuffer) quantizeBuffer = nullptr;
  decltype(&::GifMakeMapObject) makeMapObject = nullptr;
  decltype(&::GifFreeMapObject) freeMapObject = nullptr;
  decltype(&::EGifOpenFileHandle) openFileHandle = nullptr;
  decltype(&::EGifPutScreenDesc) putScreenDesc = nullptr;
  decltype(&::EGifPutImageDesc) putImageDesc = nullptr;
  decltype(&::EGifPutLine) putLine = nullptr;
  decltype(&::EGifCloseFile) closeFile = nullptr;
};

const GifLibrary& Gif() {
  static const GifLibrary library = [] {
    GifLibrary opened;
    OpenLibraryFunctions("libgif.so.7",
                         {{"GifQuantizeBuffer", FunctionSlot(opened.quantizeBuffer)},
                          {"GifMakeMapObject", FunctionSlot(opened.makeMapObject)},
                          {"GifFreeMapObject", FunctionSlot(opened.freeMapObject)},
                          {"EGifOpenFileHandle", FunctionSlot(opened.openFileHandle)},
                          {"EGifPutScreenDesc", FunctionSlot(opened.putScreenDesc)},
                          {"EGifPutImageDesc", FunctionSlot(opened.putImageDesc)},
                          {"EGifPutLine", FunctionSlot(opened.putLine)},
                          {"EGifCloseFile", FunctionSlot(opened.closeFile)}});
    return opened;
  }();
  return library;
}

// 256 colours chosen for the image (median cut), one frame, no transparency.
bool SaveGif(GdkPixbuf* image, const std::string& path) {
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  const int channels = gdk_pixbuf_get_n_channels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<GifByteType> red(count), green(count), blue(count), indexes(count);
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      red[i] = row[channels * x];
      green[i] = row[channels * x + 1];
      blue[i] = row[channels * x + 2];
    }
  }
  const GifLibrary& gif = Gif();
  if (gif.quantizeBuffer == nullptr) return false;
  int colours = 256;
  GifColorType palette[256] = {};
  if (gif.quantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours, red.data(),
                        green.data(), blue.data(), indexes.data(), palette) == GIF_ERROR) {
    return false;
  }
  std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> map(gif.makeMapObject(256, palette),
                                                                 gif.freeMapObject);
  if (!map) return false;
  const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  int error = 0;
  // giflib owns the descriptor once it made the file, and closes it with the file.
  GifFileType* file = gif.openFileHandle(fd, &error);
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  bool written = gif.putScreenDesc(file, width, height, 8, 0, map.get()) == GIF_OK &&
                 gif.putImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; written && y < height; ++y) {
    written = gif.putLine(file, indexes.data() + static_cast<std::ptrdiff_t>(y) * width, width) == GIF_OK;
  }
  return gif.closeFile(file, &error) == GIF_OK && written;
}

}  // namespace

bool SaveImageFile(GdkPixbuf* image, const std::string& path) {
  return SaveImageFileAs(image, path, LowerExtension(path));
}

bool SaveImageFileAs(GdkPixbuf* image, const std::string& path, const std::string& extension) {
  if (image == nullptr) return false;
  for (const ImageFormat& format : kFormats) {
    if (std::find(format.extensions.begin(), format.extensions.end(), extension) == format.extensions.end()) {
      continue;
    }
    // The file is opened here, not by the savers: only a regular file is written, and the
    // open of a FIFO, which would wait for its other end for ever, is refused at once.
    if (format.saver == nullptr) return SaveGif(image, path);
    StdioFile file(OpenRegularStream(path, "wb"));
    if (!file) return false;
    GErrorHolder error;
    bool saved = gdk_pixbuf_save_to_callback(image, &WriteToStream, file.get(), format.saver, error.out(),
                                             nullptr) != FALSE;
    saved = std::fclose(file.release()) == 0 && saved;
    return saved;
  }
  return false;
}

}  // namespace duvo3
