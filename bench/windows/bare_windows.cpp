// The least a program needs to open windows with pages: it shows its start page in one window
// (printing "loaded"), and each line "open" on standard input makes a new GtkWindow with a
// bare WebKitGTK view loading the window page, whose load end prints "window MS", the
// milliseconds since the line was read. A line "burst N" makes N such windows at once, each
// printing "window MS" since the line was read. The end of the input ends the program.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* window_page = nullptr;
bool start_loaded = false;

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer called) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (!start_loaded) {
    start_loaded = true;
    std::printf("loaded\n");
  } else {
    const gint64 start = *static_cast<gint64*>(called);
    std::printf("window %.1f\n", static_cast<double>(g_get_real_time() - start) / 1000.0);
  }
  std::fflush(stdout);
}

GtkWidget* OpenWindow(const char* uri, gint64* called) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), called);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  gtk_widget_show_all(window);
  return window;
}

gboolean OnCommand(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  int count = 0;
  if (g_str_has_prefix(line, "open")) {
    count = 1;
  } else if (g_str_has_prefix(line, "burst ")) {
    count = std::atoi(line + 6);
  }
  if (count > 0) {
    gint64* called = g_new(gint64, 1);  // kept for the windows' life, which is the program's
    *called = g_get_real_time();
    for (int i = 0; i < count; ++i) OpenWindow(window_page, called);
  }
  g_free(line);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s START_URL WINDOW_URL\n", argv[0]);
    return 2;
  }
  setenv("GDK_BACKEND", "x11", 1);
  gtk_init(&argc, &argv);
  window_page = argv[2];
  static gint64 never = 0;
  OpenWindow(argv[1], &never);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnCommand, nullptr);
  gtk_main();
  return 0;
}
