#include "host/startup/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "host/startup/startup_texts.h"
#include "lib/base/logs.h"

namespace duvo3 {

void ReportStartupFailure(const std::string& line) {
  WriteHostLog(line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void ShowStartupMessage(const std::string& text, const std::string& detail) {
  // The line is out before the box, which waits for the user.
  ReportStartupFailure(std::string(kStartupErrorCaption) + ": " + text + (detail.empty() ? "" : " " + detail));
  // gtk_init_check is safe to repeat, and fails quietly when there is no display to show on.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kStartupErrorCaption);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the destruction reach the X server before the process goes on or ends.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace duvo3
