#include "host/browser/pdf_saver.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "engine/browser.h"
#include "lib/base/logs.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

struct DialogBinding {
  std::shared_ptr<PdfSaveCallback> callback;
};

void OnDialogResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogBinding> binding(static_cast<DialogBinding*>(data));
  try {
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    binding->callback->OnFileDialogDismissed(paths);
  } catch (...) {
    WriteHostLog("[SaveAsPdf Error]:Error!");
  }
  g_object_unref(dialog);
}

}  // namespace

void PdfSaveCallback::SaveAsPdf() {
  if (!browser_ || browser_->closed()) return;
  GtkWidget* top = gtk_widget_get_toplevel(browser_->widget());
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "", GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr,
      nullptr);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), kPdfDefaultFileName);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_add_pattern(filter, kPdfFilterPattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
  // The binding keeps this object, and with it the browser, until the dialog has answered.
  g_signal_connect(dialog, "response", G_CALLBACK(OnDialogResponse),
                   new DialogBinding{shared_from_this()});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void PdfSaveCallback::OnFileDialogDismissed(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  PrintPageToPdf(browser_, paths.front());
}

bool PrintPageToPdf(const std::shared_ptr<Browser>& browser, const std::string& path) {
  if (!browser || browser->closed() || path.empty()) return false;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return false;
  GRef<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), kPrintToFilePrinter);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, kPdfOutputFormat);
  g_free(uri);
  // The operation holds itself until the printing is done.
  WebKitPrintOperation* operation = webkit_print_operation_new(browser->view());
  webkit_print_operation_set_print_settings(operation, settings.get());
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* done, gpointer) {
                     g_object_unref(done);
                   }),
                   nullptr);
  webkit_print_operation_print(operation);
  return true;
}

}  // namespace duvo3
