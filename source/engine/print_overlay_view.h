// Prints a document of the host's own into a PDF file with an offscreen view: what a printed
// page's header and footer become before they are laid over it.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

// Settings that print into the PDF file at `uri` without a dialog.
GRef<GtkPrintSettings> PdfFilePrintSettings(const char* uri);

// What to print and where: `document` is loaded as HTML (its own scripts never run), then
// `fillScript` runs in it, then it is printed into `path` on sheets of `width` x `height`
// points without margins, backgrounds included, on a transparent page.
struct OverlayPrint {
  std::string document;
  std::string fillScript;
  double width = 0;
  double height = 0;
  std::string path;
};

// Starts the print in a view that shares `related`'s web process (no new process starts for
// it) and calls `done` once: true when the file was printed, false when the document could not
// be loaded, filled or printed, or when that took longer than half a minute.
void PrintOverlay(WebKitWebView* related, const OverlayPrint& print, std::function<void(bool)> done);

}  // namespace duvo3
