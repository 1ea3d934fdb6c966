// The find bar over a browser's view.
#include <gtk/gtk.h>

#include "engine/browser.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

// The find entry of one view, which it knows by its id: the view may go while the entry is
// still open.
WebKitFindController* FindControllerOf(gpointer browserId) {
  // Looks the browser up by its id on every signal, so a browser that is gone or closed gives null
  // and the handler does nothing.
  std::shared_ptr<Browser> browser = Browser::FromId(GPOINTER_TO_INT(browserId));
  if (!browser || browser->closed()) return nullptr;
  return webkit_web_view_get_find_controller(browser->view());
}

void OnFindTextChanged(GtkSearchEntry* entry, gpointer browserId) {
  GuardCallback("FindTextChanged", [&] {
    WebKitFindController* find = FindControllerOf(browserId);
    if (find == nullptr) return;
    const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry));
    // An emptied entry ends the search rather than searching for nothing.
    if (text == nullptr || *text == '\0') {
      webkit_find_controller_search_finish(find);
      return;
    }
    // The search ignores case and wraps past the end of the page; G_MAXUINT lets it count every
    // match.
    webkit_find_controller_search(
        find, text, WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND,
        G_MAXUINT);
  });
}

// Enter in the entry moves on to the next match of the current text.
void OnFindNext(GtkEntry*, gpointer browserId) {
  GuardCallback("FindNext", [&] {
    if (WebKitFindController* find = FindControllerOf(browserId)) {
      webkit_find_controller_search_next(find);
    }
  });
}

void OnFindClosed(GtkPopover* popover, gpointer browserId) {
  GuardCallback("FindClosed", [&] {
    if (WebKitFindController* find = FindControllerOf(browserId)) {
      webkit_find_controller_search_finish(find);
    }
    // The popover is destroyed on closing, so each StartFind builds a fresh popover and entry.
    gtk_widget_destroy(GTK_WIDGET(popover));
  });
}

}  // namespace

void Browser::StartFind() {
  if (closed_) return;
  // The callbacks get the browser's id, not a pointer to it, so a popover outliving its browser
  // never reaches freed memory.
  gpointer browserId = GINT_TO_POINTER(id_);
  GtkWidget* popover = gtk_popover_new(widget());
  GtkWidget* entry = gtk_search_entry_new();
  gtk_container_add(GTK_CONTAINER(popover), entry);
  g_signal_connect(entry, "search-changed", G_CALLBACK(OnFindTextChanged), browserId);
  g_signal_connect(entry, "activate", G_CALLBACK(OnFindNext), browserId);
  g_signal_connect(popover, "closed", G_CALLBACK(OnFindClosed), browserId);
  gtk_widget_show_all(popover);
  gtk_widget_grab_focus(entry);
}

}  // namespace duvo3
