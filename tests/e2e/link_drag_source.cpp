// A program that offers a link to be dragged, as a mail client or a file manager would: a
// window titled TITLE at LEFT, TOP (200 x 200) whose whole area drags URL as a link. It says
// "ready" once shown, and "ended" as each drag ends ("cancelled" before it where nothing took it).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* dragged = nullptr;

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  const gchar* uris[] = {dragged, nullptr};
  gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
}

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

gboolean OnDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  Say("cancelled");
  return FALSE;
}

void OnDragEnd(GtkWidget*, GdkDragContext*, gpointer) { Say("ended"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s URL TITLE LEFT TOP\n", argv[0]);
    return 2;
  }
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(&argc, &argv)) return 3;
  dragged = argv[1];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[2]);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[3]), std::atoi(argv[4]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(area), gtk_label_new("a link"));
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, 1,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK));
  g_signal_connect(area, "drag-data-get", G_CALLBACK(OnDragDataGet), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(OnDragFailed), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(OnDragEnd), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gdk_display_sync(gdk_display_get_default());
  Say("ready");
  gtk_main();
  return 0;
}
