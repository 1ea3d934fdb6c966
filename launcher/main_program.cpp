#include "launcher/main_program.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/launcher_texts.h"
#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3::launcher {

std::vector<std::string> BuildHostArguments(const LauncherConfig& config,
                                            const std::vector<std::string>& ownArguments) {
  std::vector<std::string> arguments;
  arguments.push_back(kAppOption + config.appPath);
  if (!config.manifestPath.empty()) arguments.push_back(kManifestOption + config.manifestPath);
  arguments.insert(arguments.end(), ownArguments.begin(), ownArguments.end());
  return arguments;
}

bool StartMainProgram(const LauncherConfig& config,
                      const std::vector<std::string>& ownArguments) {
  std::vector<std::string> arguments = BuildHostArguments(config, ownArguments);
  if (!FileExists(config.programPath)) {
    if (config.silent == "0") ShowMissingHostBox();
    return false;
  }
  // Whether the host started is not reported: the launcher has no one to tell.
  ShellOpen("open", config.programPath, arguments, 0);
  return true;
}

int ShellOpen(std::string verb, std::string file, const std::vector<std::string>& arguments,
              int waitMs) {
  try {
    Trim(verb);
    Trim(file);
    if (verb.empty() || file.empty()) return -1;
    std::vector<char*> argv;
    argv.push_back(file.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    // Without a child watch GLib starts the program through an intermediate process, so it
    // is adopted by init and never left as a zombie of the launcher.
    gboolean started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr,
                                     nullptr, &pid, &error);
    if (waitMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    return started ? static_cast<int>(pid) : 0;
  } catch (...) {
    return -1;
  }
}

void ShowMissingHostBox() {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", kMissingHostCaption, kMissingHostText);
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", kMissingHostText);
  gtk_window_set_title(GTK_WINDOW(dialog), kMissingHostCaption);
  // Shown above every other window, as a system-modal box is.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace duvo3::launcher
