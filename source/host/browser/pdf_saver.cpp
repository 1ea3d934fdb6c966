#include "host/browser/pdf_saver.h"

#include <gtk/gtk.h>

#include "engine/browser.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

struct DialogBinding {
  std::shared_ptr<PdfSaveCallback> callback;
};

void OnDialogResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogBinding> binding(static_cast<DialogBinding*>(data));
  GuardCallback("SaveAsPdf", [&] {
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (GCharPtr path{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))}) {
        paths.emplace_back(path.get());
      }
    }
    binding->callback->OnFileDialogDismissed(paths);
  });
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
  return browser->PrintToPdf(path, PdfPageSetup{});
}

}  // namespace duvo3
