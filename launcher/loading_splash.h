// The loading splash: a small picture with a progress bar, shown while the host starts. It
// ends on the text "stop" sent as copy data, on Esc, when its window goes, or when its
// lifetime runs out.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_config.h"
#include "launcher/progress_cycle.h"
#include "platform/copydata/copy_data_receiver.h"

namespace duvo3::launcher {

class LoadingSplash {
 public:
  // The splash window with the picture from `imagePath`, not yet shown; null when the
  // picture cannot be loaded. GTK must be initialised.
  static std::unique_ptr<LoadingSplash> CreateLoadingWindow(const std::string& imagePath);
  ~LoadingSplash();
  LoadingSplash(const LoadingSplash&) = delete;
  LoadingSplash& operator=(const LoadingSplash&) = delete;

  // Shows the window centred on the screen and starts the progress bar and the lifetime
  // timer (endTime as a Windows timer takes it: below 10 ms is 10 ms, negative is the
  // longest).
  void Show(int endTimeMs);
  // Runs until the splash ends; returns at once when it already has.
  void Run();

 private:
  explicit LoadingSplash(GtkWidget* window, GtkWidget* bar);
  void End();

  static gboolean OnProgressTick(gpointer self);
  static gboolean OnEndTimer(gpointer self);
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static void OnDestroy(GtkWidget* widget, gpointer self);

  GtkWidget* window_;
  GtkWidget* bar_;
  ProgressCycle progress_;
  std::unique_ptr<CopyDataReceiver> receiver_;
  guint progressSource_ = 0;
  guint endSource_ = 0;
  bool ended_ = false;
  bool running_ = false;
};

// The launcher's run with the splash: shows it, starts the host and waits for the splash to
// end. When GTK, the picture or the window cannot be had, the host is started all the same.
// Returns the launcher's exit code.
int RunLoadingSplash(const LauncherConfig& config, const std::vector<std::string>& ownArguments);

}  // namespace duvo3::launcher
