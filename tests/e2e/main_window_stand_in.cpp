// Stands in for the host's hidden main window in end-to-end tests: a hidden window of the
// host's class titled with an application id that prints every text handed to it, one line
// each, and says "ready" once senders can find it.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/copydata/copy_data_protocol.h"
#include "platform/copydata/copy_data_receiver.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s APPLICATION_ID\n", argv[0]);
    return 2;
  }
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(&argc, &argv)) return 3;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  duvo3::SetWindowClassName(GTK_WINDOW(window), "Duvo3Win");
  gtk_window_set_title(GTK_WINDOW(window), argv[1]);
  auto receiver = std::make_unique<duvo3::CopyDataReceiver>(
      window, [](std::uint32_t dwData, const std::string& data) {
        std::printf("%u %s\n", dwData, duvo3::CopyDataText(data).c_str());
        std::fflush(stdout);
      });
  gdk_display_sync(gdk_display_get_default());
  std::printf("ready\n");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
