// Printing a browser's page: into a PDF file without a dialog, or through the engine's dialog;
// the prints of one view run one after the other.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/pdf_header_footer.h"
#include "engine/print_bands.h"
#include "engine/print_overlay_view.h"
#include "lib/base/callback_guard.h"
#include "lib/base/file_work.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/staged_files.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

GRef<GtkPageSetup> PageSetupOf(const PdfPageSetup& setup) {
  GRef<GtkPageSetup> page(gtk_page_setup_new());
  if (setup.paperWidth > 0 && setup.paperHeight > 0) {
    GtkPaperSize* paper = gtk_paper_size_new_custom("custom", "custom", setup.paperWidth,
                                                    setup.paperHeight, GTK_UNIT_INCH);
    gtk_page_setup_set_paper_size(page.get(), paper);
    gtk_paper_size_free(paper);
  }
  gtk_page_setup_set_orientation(page.get(), setup.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                             : GTK_PAGE_ORIENTATION_PORTRAIT);
  // The page setup starts with the default paper's margins, which the default type keeps.
  if (setup.marginType == PdfMarginType::kDefault) return page;
  const bool custom = setup.marginType == PdfMarginType::kCustom;
  auto margin = [custom](double inches) { return custom ? std::max(inches, 0.0) : 0.0; };
  gtk_page_setup_set_top_margin(page.get(), margin(setup.marginTop), GTK_UNIT_INCH);
  gtk_page_setup_set_right_margin(page.get(), margin(setup.marginRight), GTK_UNIT_INCH);
  gtk_page_setup_set_bottom_margin(page.get(), margin(setup.marginBottom), GTK_UNIT_INCH);
  gtk_page_setup_set_left_margin(page.get(), margin(setup.marginLeft), GTK_UNIT_INCH);
  return page;
}

// The local date and time in the header, in the system's own form.
inline constexpr const char* kHeaderDateFormat = "%x, %H:%M";

}  // namespace

namespace {

// An empty file of a hidden name beside `target` (CreateTempFileIn), for a print to write into;
// "" when none can be made there.
std::string FileBeside(const std::string& target) {
  GCharPtr folder(g_path_get_dirname(target.c_str()));
  std::string temp;
  const int fd = CreateTempFileIn(folder.get(), temp);
  if (fd < 0) return {};
  close(fd);
  return temp;
}

// The PDF written at `written` takes the name `target`, replacing the file that stands there
// (with that file's mode), only when it reads as a PDF of at least one page: a print that broke
// off part way (a full disk) is removed and leaves the old file as it was. Done on the file-work
// thread: the flush before the rename may take seconds.
void TakeTargetName(const std::string& written, const std::string& target) {
  QueueFileWork([written, target] {
    int pages = 0;
    double width = 0;
    double height = 0;
    if (PdfPagesOf(written, pages, width, height) && chmod(written.c_str(), ModeForReplacing(target)) == 0 &&
        RenameDurably(written, target)) {
      return;
    }
    WriteHostLog("[Print Error]: printing \"" + target + "\" failed; the file there is left as it was", true);
    std::remove(written.c_str());
  });
}

}  // namespace

// A print into a PDF file: the engine prints into a file of a hidden name beside the one asked
// for, which takes that one's name once it is whole, so that a print that fails part way
// leaves the file that stood there. With a header and footer, the printed file is drawn again
// into another such file with them, and removed.
struct Browser::PdfPrint {
  std::string path;
  std::string printed;
  // Drawn when the header and footer are asked for.
  std::optional<PdfHeaderFooter> content;
  // The engine said the print failed: what it left in `printed` is no document.
  bool failed = false;

  PdfPrint(const std::string& target, const PdfPageSetup& setup, GtkPageSetup* page) : path(target) {
    if (!setup.displayHeaderFooter) return;
    content.emplace();
    content->headerTemplate = setup.headerTemplate;
    content->footerTemplate = setup.footerTemplate;
    content->marginTop = gtk_page_setup_get_top_margin(page, GTK_UNIT_POINTS);
    content->marginBottom = gtk_page_setup_get_bottom_margin(page, GTK_UNIT_POINTS);
    content->marginLeft = gtk_page_setup_get_left_margin(page, GTK_UNIT_POINTS);
    content->marginRight = gtk_page_setup_get_right_margin(page, GTK_UNIT_POINTS);
  }

  // Makes the file the engine prints into, when the print starts (a print that never starts
  // leaves none), and points the settings at it. False, with the settings left alone, when no
  // file can be made there.
  bool Start(GtkPrintSettings* settings) {
    std::string file = FileBeside(path);
    if (file.empty()) return false;
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (!uri) {
      std::remove(file.c_str());
      return false;
    }
    printed = file;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    return true;
  }

  // The engine's file is done. Without a header and footer it takes the name asked for. With
  // them, they are rendered as HTML for its pages by a view that shares the printed one's web
  // process, then laid over them; while that view is gone or cannot render them, they are
  // drawn as plain text.
  static void Finish(const std::shared_ptr<PdfPrint>& print, const std::weak_ptr<Browser>& from) {
    if (print->failed) {
      WriteHostLog("[Print Error]: printing \"" + print->path + "\" failed", true);
      std::remove(print->printed.c_str());
      return;
    }
    if (!print->content) return TakeTargetName(print->printed, print->path);
    std::shared_ptr<Browser> browser = from.lock();
    PrintBandsLayout layout{*print->content};
    const std::string overlay = browser && !browser->closed_ && !browser->WithoutWebProcess() &&
                                        PdfPagesOf(print->printed, layout.pages, layout.width, layout.height)
                                    ? FileBeside(print->path)
                                    : std::string();
    if (overlay.empty()) return print->Draw("");
    const PrintPageFacts facts{print->content->date, print->content->title, print->content->url, 0, layout.pages};
    PrintOverlay(browser->view(),
                 {PrintBandsDocument(layout), PrintBandsFillScript(facts), layout.width, layout.height, overlay},
                 [print, overlay](bool printed) {
                   print->Draw(printed ? overlay : "");
                   std::remove(overlay.c_str());
                 });
  }

  // The file asked for gets the printed pages with the header and footer of `overlay` laid
  // over them, or drawn as plain text; where neither works, the pages as printed.
  void Draw(const std::string& overlay) {
    content->overlay = overlay;
    if (!overlay.empty() && DrawBeside()) return;
    WriteHostLog("[Print Error]: the header and footer of \"" + path +
                     "\" could not be rendered as HTML; drawn as plain text",
                 true);
    content->overlay.clear();
    if (DrawBeside()) return;
    WriteHostLog("[Print Error]: no header and footer drawn for \"" + path + "\"", true);
    TakeTargetName(printed, path);
  }

  // Draws the printed pages with the header and footer into a file beside the one asked for,
  // which then takes its name; the printed file goes. False, with both left alone, when the
  // drawing fails.
  bool DrawBeside() {
    const std::string drawn = FileBeside(path);
    if (drawn.empty()) return false;
    if (!DrawPdfHeaderFooter(printed, drawn, *content)) {
      std::remove(drawn.c_str());
      return false;
    }
    TakeTargetName(drawn, path);
    std::remove(printed.c_str());
    return true;
  }
};

bool Browser::PrintToPdf(const std::string& path, const PdfPageSetup& setup) {
  // A path holding NUL names no file: the text before the NUL would be printed into instead.
  if (closed_ || WithoutWebProcess() || path.empty() || HoldsNul(path)) return false;
  // The PDF takes the path's name by a rename, which would put a plain file in the place of a
  // FIFO or a device (and the engine's own write would not end on a FIFO).
  if (!MayReplaceByRename(path)) {
    WriteHostLog("[Print Error]: \"" + path + "\" is no regular file; nothing printed", true);
    return false;
  }
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
  // What a print that a crash broke off left beside the path goes, unless its process runs.
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  QueueFileWork([folder = std::string(folder.get())] { RemoveStaleTempFiles(folder); });
  GRef<GtkPrintSettings> settings = PdfFilePrintSettings(uri.get());
  // The print settings' scale is in per cent.
  if (setup.scale > 0) gtk_print_settings_set_scale(settings.get(), setup.scale * 100);
  if (!setup.pageRanges.empty()) {
    // The print settings count pages from 0.
    std::vector<GtkPageRange> ranges;
    for (const auto& [first, last] : setup.pageRanges) ranges.push_back({first - 1, last - 1});
    gtk_print_settings_set_print_pages(settings.get(), GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set_page_ranges(settings.get(), ranges.data(), static_cast<int>(ranges.size()));
  }
  GRef<GtkPageSetup> page = PageSetupOf(setup);
  gtk_print_settings_set_orientation(settings.get(), gtk_page_setup_get_orientation(page.get()));
  const bool backgrounds = setup.printBackground;
  auto print = std::make_shared<PdfPrint>(path, setup, page.get());
  QueuePrint([this, settings, page, backgrounds, print] {
    std::function<void()> then;
    if (!print->Start(settings.get())) {
      // Where no file can be made beside it (a folder this user may not write), the engine
      // prints straight into the file asked for, as it can.
      WriteHostLog("[Print Error]: no file beside \"" + print->path + "\" to print into first; printed into it" +
                       (print->content ? " without header and footer" : ""),
                   true);
    } else {
      if (print->content) {
        // The page's title and address as it is printed.
        const char* title = webkit_web_view_get_title(view());
        const char* url = webkit_web_view_get_uri(view());
        print->content->title = title != nullptr ? title : "";
        print->content->url = url != nullptr ? url : "";
        GDateTime* now = g_date_time_new_now_local();
        GCharPtr date(g_date_time_format(now, kHeaderDateFormat));
        g_date_time_unref(now);
        print->content->date = date ? date.get() : "";
      }
      then = [print, from = weak_from_this()] { PdfPrint::Finish(print, from); };
    }
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view()), backgrounds);
    WebKitPrintOperation* operation = webkit_print_operation_new(view());
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page.get());
    if (then) {
      // The engine says "failed" before "finished".
      g_signal_connect_data(
          operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
            static_cast<std::shared_ptr<PdfPrint>*>(data)->get()->failed = true;
          }),
          new std::shared_ptr<PdfPrint>(print),
          [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PdfPrint>*>(data); },
          GConnectFlags(0));
    }
    StartPrint(operation, std::move(then));
    webkit_print_operation_print(operation);
  });
  return true;
}

void Browser::RunPrintDialog(GtkWindow* parent) {
  if (closed_ || WithoutWebProcess()) return;
  GRef<GtkWindow> owner = GRef<GtkWindow>::Retain(parent);
  QueuePrint([this, owner] {
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view()), TRUE);
    WebKitPrintOperation* operation = webkit_print_operation_new(view());
    StartPrint(operation);
    // The dialog runs to its end here; a cancelled one prints nothing and never finishes.
    if (webkit_print_operation_run_dialog(operation, owner.get()) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
      g_object_unref(operation);
      PrintDone();
    }
  });
}

void Browser::QueuePrint(std::function<void()> start) {
  pendingPrints_.push_back(std::move(start));
  if (!printing_) PrintDone();
}

// Starts the next waiting print, if the view is still there; otherwise nothing is printing.
void Browser::PrintDone() {
  printing_ = false;
  if (closed_) pendingPrints_.clear();
  if (pendingPrints_.empty()) return;
  std::function<void()> start = std::move(pendingPrints_.front());
  pendingPrints_.pop_front();
  printing_ = true;
  start();
}

// The operation holds itself until the printing is done; then `then` runs, whether or not the
// view is still there, and the next print of the view starts. The engine says "finished" a
// second time after a print that failed: only the first ends the print, so the operation's own
// reference is dropped once and the next print does not start while one still runs.
void Browser::StartPrint(WebKitPrintOperation* operation, std::function<void()> then) {
  struct Finish {
    std::weak_ptr<Browser> browser;
    std::function<void()> then;
    bool ended = false;
  };
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer data) {
        GuardCallback("PrintFinished", [&] {
          auto* finish = static_cast<Finish*>(data);
          if (std::exchange(finish->ended, true)) return;
          std::shared_ptr<Browser> browser = finish->browser.lock();
          g_object_unref(done);
          if (finish->then) std::exchange(finish->then, nullptr)();
          if (browser) browser->PrintDone();
        });
      }),
      new Finish{weak_from_this(), std::move(then)},
      [](gpointer data, GClosure*) { delete static_cast<Finish*>(data); }, GConnectFlags(0));
}

}  // namespace duvo3
