// Printing a browser's page: into a PDF file without a dialog, or through the engine's dialog;
// the prints of one view run one after the other.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "engine/pdf_header_footer.h"
#include "engine/print_bands.h"
#include "engine/print_overlay_view.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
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

// A print with a header and footer: the engine prints into a file beside the one asked for,
// which is then drawn again into that one with the header and footer, and removed.
struct Browser::HeaderFooterPrint {
  std::string path;
  std::string printed;
  PdfHeaderFooter content;
  // The engine said the print failed: what it left in `printed` is no document.
  bool failed = false;

  HeaderFooterPrint(const std::string& target, const PdfPageSetup& setup, GtkPageSetup* page)
      : path(target) {
    content.headerTemplate = setup.headerTemplate;
    content.footerTemplate = setup.footerTemplate;
    content.marginTop = gtk_page_setup_get_top_margin(page, GTK_UNIT_POINTS);
    content.marginBottom = gtk_page_setup_get_bottom_margin(page, GTK_UNIT_POINTS);
    content.marginLeft = gtk_page_setup_get_left_margin(page, GTK_UNIT_POINTS);
    content.marginRight = gtk_page_setup_get_right_margin(page, GTK_UNIT_POINTS);
  }

  // Makes the file the engine prints into, when the print starts (a print that never starts
  // leaves none), and points the settings at it. False, with the settings left alone, when no
  // file can be made there.
  bool Start(GtkPrintSettings* settings) {
    std::string file = path + ".printing-XXXXXX";
    const int fd = g_mkstemp(file.data());
    if (fd < 0) return false;
    close(fd);
    GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
    if (!uri) {
      std::remove(file.c_str());
      return false;
    }
    printed = file;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
    return true;
  }

  // The engine's file is done: the header and footer are rendered as HTML for its pages by a
  // view that shares the printed one's web process, then laid over them. While that view is
  // gone or cannot render them, they are drawn as plain text.
  static void Finish(const std::shared_ptr<HeaderFooterPrint>& print, const std::weak_ptr<Browser>& from) {
    if (print->failed) {
      WriteHostLog("[Print Error]: printing \"" + print->path + "\" failed", true);
      std::remove(print->printed.c_str());
      return;
    }
    std::shared_ptr<Browser> browser = from.lock();
    PrintBandsLayout layout{print->content};
    std::string overlay = print->path + ".printing-XXXXXX";
    const int fd = browser && !browser->closed_ && !browser->WithoutWebProcess() &&
                           PdfPagesOf(print->printed, layout.pages, layout.width, layout.height)
                       ? g_mkstemp(overlay.data())
                       : -1;
    if (fd < 0) return print->Draw("");
    close(fd);
    const PrintPageFacts facts{print->content.date, print->content.title, print->content.url, 0, layout.pages};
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
    content.overlay = overlay;
    if (!overlay.empty() && DrawPdfHeaderFooter(printed, path, content)) {
      std::remove(printed.c_str());
      return;
    }
    WriteHostLog("[Print Error]: the header and footer of \"" + path +
                     "\" could not be rendered as HTML; drawn as plain text",
                 true);
    content.overlay.clear();
    if (DrawPdfHeaderFooter(printed, path, content)) {
      std::remove(printed.c_str());
      return;
    }
    WriteHostLog("[Print Error]: no header and footer drawn for \"" + path + "\"", true);
    if (std::rename(printed.c_str(), path.c_str()) != 0) std::remove(printed.c_str());
  }
};

bool Browser::PrintToPdf(const std::string& path, const PdfPageSetup& setup) {
  if (closed_ || WithoutWebProcess() || path.empty()) return false;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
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
  std::shared_ptr<HeaderFooterPrint> headerFooter;
  if (setup.displayHeaderFooter) headerFooter = std::make_shared<HeaderFooterPrint>(path, setup, page.get());
  QueuePrint([this, settings, page, backgrounds, headerFooter] {
    std::function<void()> then;
    if (headerFooter && !headerFooter->Start(settings.get())) {
      WriteHostLog("[Print Error]: no file beside \"" + headerFooter->path +
                       "\" to print into first; printed without header and footer",
                   true);
    } else if (headerFooter) {
      // The page's title and address as it is printed.
      const char* title = webkit_web_view_get_title(view());
      const char* url = webkit_web_view_get_uri(view());
      headerFooter->content.title = title != nullptr ? title : "";
      headerFooter->content.url = url != nullptr ? url : "";
      GDateTime* now = g_date_time_new_now_local();
      GCharPtr date(g_date_time_format(now, kHeaderDateFormat));
      g_date_time_unref(now);
      headerFooter->content.date = date ? date.get() : "";
      then = [headerFooter, from = weak_from_this()] { HeaderFooterPrint::Finish(headerFooter, from); };
    }
    webkit_settings_set_print_backgrounds(webkit_web_view_get_settings(view()), backgrounds);
    WebKitPrintOperation* operation = webkit_print_operation_new(view());
    webkit_print_operation_set_print_settings(operation, settings.get());
    webkit_print_operation_set_page_setup(operation, page.get());
    if (then) {
      // The engine says "failed" before "finished".
      g_signal_connect_data(
          operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
            static_cast<std::shared_ptr<HeaderFooterPrint>*>(data)->get()->failed = true;
          }),
          new std::shared_ptr<HeaderFooterPrint>(headerFooter),
          [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<HeaderFooterPrint>*>(data); },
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
// view is still there, and the next print of the view starts.
void Browser::StartPrint(WebKitPrintOperation* operation, std::function<void()> then) {
  struct Finish {
    std::weak_ptr<Browser> browser;
    std::function<void()> then;
  };
  g_signal_connect_data(
      operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer data) {
        GuardCallback("PrintFinished", [&] {
          auto* finish = static_cast<Finish*>(data);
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
