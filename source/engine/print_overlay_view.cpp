/*
 * Prints an HTML document of the host's own into a PDF file through an offscreen view and reports
 * the outcome once. PrintOverlay builds a shared job, a view on the related view's web process and
 * an offscreen window, then loads the document. The finished load runs the fill script, and a
 * positive numeric answer from it starts the print operation. Each signal handler, the timeout and
 * the idle cleanup hold their own copy of the job's shared pointer, so the job outlives whichever
 * of them fires last. End is the single exit: its first call reports and stops the timer and the
 * pending script, later calls do nothing, and the widgets go at the next idle turn.
 */
#include "engine/print_overlay_view.h"

#include <memory>
#include <utility>

#include "lib/base/callback_guard.h"
#include "lib/messaging/host_view_message.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

inline constexpr const char* kPrintToFilePrinter = "Print to File";
inline constexpr const char* kPdfOutputFormat = "pdf";
// The whole job, from load to printed file, must end within this many seconds, or the timeout ends
// it with false.
inline constexpr guint kOverlaySeconds = 30;

// One print of an overlay: the offscreen window with its view, alive until the print ended.
// Every handler holds the job, so one that comes after the end finds it ended; the handlers
// go with the view and the operation.
struct OverlayJob {
  OverlayPrint print;
  std::function<void(bool)> done;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitPrintOperation* operation = nullptr;
  // Cancelled by End, so a fill script still running finishes with an error and its callback finds
  // the job ended.
  GRef<GCancellable> cancellable{g_cancellable_new()};
  // The timeout source's id, zero once it has fired or been removed, so End never removes it
  // twice.
  guint timeout = 0;
  // Set by the first End; every later handler checks it, so signals arriving after the end change
  // nothing.
  bool ended = false;
};
using Job = std::shared_ptr<OverlayJob>;

// Hold gives each callback its own heap copy of the shared pointer, which Release or the source's
// destroy notify deletes when the handler or source goes; JobOf reads through that copy.
Job& JobOf(gpointer data) { return *static_cast<Job*>(data); }
gpointer Hold(const Job& job) { return new Job(job); }
void Release(gpointer data, GClosure*) { delete static_cast<Job*>(data); }

// Ends the job once: the answer goes out, and the window with its view goes at the next turn
// of the main loop, outside the view's own signal.
void End(const Job& job, bool printed) {
  // A second End returns here: after "failed" the engine still sends "finished", and that
  // End(true) must not report again.
  if (job->ended) return;
  job->ended = true;
  // The timeout handler zeroes the id before calling End, so a source is never removed from inside
  // its own dispatch.
  if (job->timeout != 0) g_source_remove(job->timeout);
  job->timeout = 0;
  g_cancellable_cancel(job->cancellable.get());
  // The callback is taken out of the job before it runs, so the job no longer holds it afterwards.
  if (auto done = std::exchange(job->done, nullptr)) GuardCallback("OverlayPrinted", [&] { done(printed); });
  // The idle source holds its own job copy, so the job lives until this cleanup has run, even
  // after every handler is gone.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        OverlayJob& ended = *JobOf(data);
        // Dropping the operation's reference before destroying the window lets the operation, with
        // its handlers' job copies, go too.
        if (ended.operation != nullptr) g_object_unref(std::exchange(ended.operation, nullptr));
        if (ended.window != nullptr) gtk_widget_destroy(std::exchange(ended.window, nullptr));
        return G_SOURCE_REMOVE;
      },
      Hold(job), [](gpointer data) { delete static_cast<Job*>(data); });
}

// Builds a page setup whose paper is exactly the sheet's width by height in points with all four
// margins zero; a path that cannot become a file URI ends the job with false.
void Print(const Job& job) {
  GCharPtr uri(g_filename_to_uri(job->print.path.c_str(), nullptr, nullptr));
  if (!uri) return End(job, false);
  GRef<GtkPrintSettings> settings = PdfFilePrintSettings(uri.get());
  GRef<GtkPageSetup> page(gtk_page_setup_new());
  GtkPaperSize* paper = gtk_paper_size_new_custom("overlay", "overlay", job->print.width,
                                                  job->print.height, GTK_UNIT_POINTS);
  gtk_page_setup_set_paper_size(page.get(), paper);
  // gtk_page_setup_set_paper_size keeps a copy, so the local paper size is freed at once.
  gtk_paper_size_free(paper);
  gtk_page_setup_set_top_margin(page.get(), 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(page.get(), 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(page.get(), 0, GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(page.get(), 0, GTK_UNIT_POINTS);
  job->operation = webkit_print_operation_new(job->view);
  webkit_print_operation_set_print_settings(job->operation, settings.get());
  webkit_print_operation_set_page_setup(job->operation, page.get());
  // The engine says "failed" before "finished".
  g_signal_connect_data(job->operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                          GuardCallback("OverlayPrintFailed", [&] { End(JobOf(data), false); });
                        }),
                        Hold(job), Release, GConnectFlags(0));
  g_signal_connect_data(job->operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                          GuardCallback("OverlayPrintFinished", [&] { End(JobOf(data), true); });
                        }),
                        Hold(job), Release, GConnectFlags(0));
  // Returns at once; the outcome arrives only through the "failed" or "finished" handler connected
  // above.
  webkit_print_operation_print(job->operation);
}

// The script answers the number of bands it filled, and only a number above zero leads on to
// printing.
void Fill(const Job& job) {
  webkit_web_view_evaluate_javascript(
      job->view, job->print.fillScript.c_str(), -1, nullptr, nullptr, job->cancellable.get(),
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        // Takes ownership of the job copy made for this call and deletes it when the callback
        // returns.
        std::unique_ptr<Job> held(static_cast<Job*>(data));
        GuardCallback("OverlayFilled", [&] {
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
          // E.g. an answer of 3 prints; 0, a string, or an error that leaves the value null ends
          // the job with false.
          const bool filled = value != nullptr && jsc_value_is_number(value) && jsc_value_to_int32(value) > 0;
          if (value != nullptr) g_object_unref(value);
          if (error != nullptr) g_error_free(error);
          // The job may have ended while the script ran (timeout or cancel); the result was still
          // read above only to free it.
          if ((*held)->ended) return;
          if (!filled) return End(*held, false);
          Print(*held);
        });
      },
      Hold(job));
}

}  // namespace

// Picks the toolkit's print-to-file printer and gives it the output URI and the PDF format; the
// URI must be a file URI, as Print builds it.
GRef<GtkPrintSettings> PdfFilePrintSettings(const char* uri) {
  GRef<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), kPrintToFilePrinter);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, kPdfOutputFormat);
  return settings;
}

// The steps run in this order so that every handler and the timeout are in place before the load
// at the end can report anything.
void PrintOverlay(WebKitWebView* related, const OverlayPrint& print, std::function<void(bool)> done) {
  auto job = std::make_shared<OverlayJob>();
  job->print = print;
  job->done = std::move(done);
  job->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related));
  // Settings of its own: the related view's would run the templates' scripts.
  GRef<WebKitSettings> settings(webkit_settings_new());
  // Scripts inside the markup stay off, while evaluate_javascript can still run the fill script;
  // backgrounds are printed so the templates' colours reach the file.
  webkit_settings_set_enable_javascript_markup(settings.get(), FALSE);
  webkit_settings_set_print_backgrounds(settings.get(), TRUE);
  webkit_web_view_set_settings(job->view, settings.get());
  // Its page is no application page: it must not open the application's shared state (a call
  // semaphore nobody would remove) nor get the host's objects.
  webkit_web_view_send_message_to_page(job->view, webkit_user_message_new(kHostViewMessageName, nullptr),
                                       nullptr, nullptr, nullptr);
  // What the templates leave empty stays see-through over the printed page.
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(job->view, &clear);
  job->window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(job->window), GTK_WIDGET(job->view));
  // The offscreen window gives the view a realized widget to load and print in without showing
  // anything on screen.
  gtk_widget_show_all(job->window);
  g_signal_connect_data(job->view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                          GuardCallback("OverlayLoaded", [&] {
                            // Only the finished stage leads on; the earlier stages, and any load
                            // event after the end, are passed by.
                            if (event == WEBKIT_LOAD_FINISHED && !JobOf(data)->ended) Fill(JobOf(data));
                          });
                        }),
                        Hold(job), Release, GConnectFlags(0));
  g_signal_connect_data(job->view, "load-failed",
                        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
                          GuardCallback("OverlayLoadFailed", [&] { End(JobOf(data), false); });
                          // TRUE stops further handling of the failed load, such as the engine
                          // showing an error page.
                          return TRUE;
                        }),
                        Hold(job), Release, GConnectFlags(0));
  job->timeout = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, kOverlaySeconds,
      +[](gpointer data) -> gboolean {
        GuardCallback("OverlayTimedOut", [&] {
          // The source goes anyway by returning G_SOURCE_REMOVE, so the id is cleared first and
          // End does not remove it again.
          JobOf(data)->timeout = 0;
          End(JobOf(data), false);
        });
        return G_SOURCE_REMOVE;
      },
      Hold(job), [](gpointer data) { delete static_cast<Job*>(data); });
  webkit_web_view_load_html(job->view, job->print.document.c_str(), "about:blank");
}

}  // namespace duvo3
