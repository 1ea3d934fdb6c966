#include "iepage/browser/ie_popup_dialog.h"

#include <gtk/gtk.h>

#include <memory>

#include "iepage/browser/ie_page_core.h"

namespace duvo3 {

namespace {

// What a dialog's view does at the steps of its life: its own new windows become further
// dialogs, a close request of its document hides the dialog, and nothing of it is an IE page
// event.
class IePopupDialogHandler : public BrowserHandler {
 public:
  void OnAfterCreated(const std::shared_ptr<Browser>&) override {}
  bool DoClose(const std::shared_ptr<Browser>& browser) override {
    if (GtkWindow* dialog = IePopupDialogOf(*browser)) gtk_widget_hide(GTK_WIDGET(dialog));
    return true;
  }
  void OnBeforeClose(const std::shared_ptr<Browser>&) override {}
  // Its document's window.external calls (a raised event waits for its answer) reach the
  // router, which finds no IE page of this view and answers them as such.
  void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser,
                                const ObjectMessage& message, bool fromRenderer) override {
    RouteIeViewMessage(browser, message, fromRenderer);
  }
  void OnPopupCreated(const std::shared_ptr<Browser>&, const std::shared_ptr<Browser>& popup,
                      const PopupRequest&) override {
    OpenIePopupDialog(popup);
  }
};

// A dialog takes no right button presses: its page sees none, and no context menu comes of
// them.
gboolean SwallowRightButton(GtkWidget*, GdkEventButton* event, gpointer) {
  return event->button == GDK_BUTTON_SECONDARY ? TRUE : FALSE;
}

const std::shared_ptr<IePopupDialogHandler>& DialogHandler() {
  static const auto handler = std::make_shared<IePopupDialogHandler>();
  return handler;
}

}  // namespace

void OpenIePopupDialog(const std::shared_ptr<Browser>& popup) {
  if (!popup || popup->closed() || gtk_widget_get_parent(popup->widget()) != nullptr) return;
  popup->SetHandler(DialogHandler());
  GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(dialog), "");
  gtk_window_set_default_size(GTK_WINDOW(dialog), kIePopupDialogWidth, kIePopupDialogHeight);
  // The close box destroys the dialog (GTK's default answer), and its view goes with it.
  gtk_container_add(GTK_CONTAINER(dialog), popup->widget());
  // Ahead of the view's own handling of the press, which starts the page's mouse events and
  // the engine's menu.
  g_signal_connect(popup->view(), "button-press-event", G_CALLBACK(SwallowRightButton), nullptr);
  gtk_window_maximize(GTK_WINDOW(dialog));
  gtk_widget_show_all(dialog);
}

GtkWindow* IePopupDialogOf(const Browser& browser) {
  if (browser.closed() || browser.handler() != DialogHandler()) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(browser.widget());
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace duvo3
