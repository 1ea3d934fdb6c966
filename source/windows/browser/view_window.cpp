#include "windows/browser/view_window.h"

#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

void FollowViewVisibility(GObject* view, GParamSpec*, gpointer window) {
  GuardCallback("ViewWindowVisible", [&] {
    gtk_widget_set_visible(GTK_WIDGET(window), gtk_widget_get_visible(GTK_WIDGET(view)));
  });
}

void DestroyWithView(GtkWidget*, gpointer window) {
  GuardCallback("ViewWindowDestroy", [&] { gtk_widget_destroy(GTK_WIDGET(window)); });
}

}  // namespace

GtkWidget* MakeViewWindow(GtkWidget* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kViewWindowWidth, kViewWindowHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  // A page hidden by its options hides its whole window, and shows it again with the view.
  g_signal_connect_object(view, "notify::visible", G_CALLBACK(FollowViewVisibility), window,
                          GConnectFlags(0));
  // The view ends when its page is removed: an empty window must not stay behind. The window's
  // own close destroys the view inside it, which ends the page.
  g_signal_connect_object(view, "destroy", G_CALLBACK(DestroyWithView), window,
                          GConnectFlags(0));
  if (gtk_widget_get_visible(view)) {
    gtk_widget_show(window);
    gtk_widget_grab_focus(view);
  }
  return window;
}

}  // namespace duvo3
