// Images of the screen and of the clipboard as pixbufs, read through the process's own X
// connection (platform/xwindows/x_display.h).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "lib/script/gobject_ref.h"
#include "platform/xwindows/x_display.h"

namespace duvo3 {

// How long the clipboard's owner may take to answer each request.
inline constexpr int kClipboardWaitMs = 3000;

// The screen's rectangle from (left, top) to (right, bottom), cut to the screen (the root
// window from 0, 0 to its width and height); null when the rectangle is empty before or after
// the cut, or the server refuses.
GRef<GdkPixbuf> CaptureScreen(Display* display, int left, int top, int right, int bottom);

// The image that the owner of the CLIPBOARD selection offers as "image/png", else as
// "image/bmp"; null when nobody owns it, it offers no such image, the data is no image or the
// owner does not answer within kClipboardWaitMs.
GRef<GdkPixbuf> ReadClipboardImage(Display* display);

// Saves the image in the format that the path's extension names (case aside): bmp, dib, rle;
// jpg, jpeg, jpe, jfif; png; tif, tiff; ico; gif (256 colours). False for any other
// extension, a null image or a failed write.
bool SaveImageFile(GdkPixbuf* image, const std::string& path);
// The same in the format of `extension`, whatever the path's own extension.
bool SaveImageFileAs(GdkPixbuf* image, const std::string& path, const std::string& extension);

}  // namespace duvo3
