#include "launcher/loading_splash.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "launcher/launcher_texts.h"
#include "launcher/main_program.h"
#include "lib/base/files.h"
#include "platform/copydata/copy_data_protocol.h"

namespace duvo3::launcher {
namespace {

constexpr int kBarHeight = 10;
constexpr guint kProgressStepMs = 1000;
// The layered window's constant alpha.
constexpr double kOpacity = 229.0 / 255.0;
// Windows timers never fire sooner than this and never later than INT_MAX milliseconds.
constexpr guint kShortestTimerMs = 10;

// The theme's progress bar is a few pixels high; the splash's runs 10 pixels along the bottom.
constexpr const char* kSplashCss =
    "#duvo3-loading progressbar trough, #duvo3-loading progressbar progress "
    "{ min-height: 10px; border-radius: 0; }\n";

guint TimerMilliseconds(int endTime) {
  if (endTime < 0) return static_cast<guint>(INT_MAX);
  return static_cast<guint>(endTime) < kShortestTimerMs ? kShortestTimerMs
                                                         : static_cast<guint>(endTime);
}

// The splash has a thin black border, drawn over the picture's outermost pixels so the window
// keeps the picture's size.
gboolean DrawBorder(GtkWidget* window, cairo_t* cr, gpointer) {
  const int width = gtk_widget_get_allocated_width(window);
  const int height = gtk_widget_get_allocated_height(window);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cr);
  return FALSE;
}

void ReportCallbackFailure(const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "launcher: %s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "launcher: %s failed\n", where);
  }
}

}  // namespace

std::unique_ptr<LoadingSplash> LoadingSplash::CreateLoadingWindow(const std::string& imagePath) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new_from_file(imagePath.c_str(), &error);
  if (picture == nullptr) {
    std::fprintf(stderr, "launcher: %s\n", error != nullptr ? error->message : "no picture");
    return nullptr;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "duvo3-loading");
  gtk_window_set_title(GTK_WINDOW(window), kLoadingWindowName);
  SetWindowClassName(GTK_WINDOW(window), kLoadingWindowName);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_KEY_PRESS_MASK);

  g_autoptr(GtkCssProvider) css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kSplashCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                            GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* image = gtk_image_new_from_pixbuf(picture);
  gtk_container_add(GTK_CONTAINER(overlay), image);
  GtkWidget* bar = gtk_progress_bar_new();
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
  gtk_widget_set_size_request(bar, -1, kBarHeight);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  // After the window's own handler, which draws the picture and the bar.
  g_signal_connect_after(window, "draw", G_CALLBACK(DrawBorder), nullptr);

  return std::unique_ptr<LoadingSplash>(new LoadingSplash(window, bar));
}

LoadingSplash::LoadingSplash(GtkWidget* window, GtkWidget* bar) : window_(window), bar_(bar) {
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&LoadingSplash::OnKeyPress), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(&LoadingSplash::OnButtonPress),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&LoadingSplash::OnDestroy), this);
  // The receiver realizes the window, so class and title are already in place when other
  // programs can first find it.
  receiver_ = std::make_unique<CopyDataReceiver>(
      window_, [this](std::uint32_t, const std::string& data) {
        if (CopyDataText(data) == kStopText) End();
      });
}

LoadingSplash::~LoadingSplash() {
  if (progressSource_ != 0) g_source_remove(progressSource_);
  if (endSource_ != 0) g_source_remove(endSource_);
  receiver_.reset();
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

void LoadingSplash::Show(int endTimeMs) {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor != nullptr) {
    GdkRectangle screen{};
    gdk_monitor_get_geometry(monitor, &screen);
    // The picture's corner sits a little left of and above the exact centre.
    gtk_window_move(GTK_WINDOW(window_), screen.x + screen.width / 2 - 124,
                    screen.y + screen.height / 2 - 60);
  }
  // Set on the window itself (realized by the receiver), where a compositing manager reads
  // it: the widget-level setting does not reach a toplevel's own window.
  gdk_window_set_opacity(gtk_widget_get_window(window_), kOpacity);
  gtk_widget_show_all(window_);

  OnProgressTick(this);
  progressSource_ = g_timeout_add(kProgressStepMs, &LoadingSplash::OnProgressTick, this);
  endSource_ = g_timeout_add(TimerMilliseconds(endTimeMs), &LoadingSplash::OnEndTimer, this);
}

void LoadingSplash::Run() {
  if (ended_) return;
  running_ = true;
  gtk_main();
  running_ = false;
}

void LoadingSplash::End() {
  if (ended_) return;
  ended_ = true;
  if (running_) gtk_main_quit();
}

gboolean LoadingSplash::OnProgressTick(gpointer self) {
  try {
    auto* splash = static_cast<LoadingSplash*>(self);
    int position = splash->progress_.Advance();
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(splash->bar_),
                                  static_cast<double>(position - ProgressCycle::kLow) /
                                      (ProgressCycle::kHigh - ProgressCycle::kLow));
  } catch (...) {
    ReportCallbackFailure("progress");
  }
  return G_SOURCE_CONTINUE;
}

gboolean LoadingSplash::OnEndTimer(gpointer self) {
  auto* splash = static_cast<LoadingSplash*>(self);
  splash->endSource_ = 0;
  // The lifetime ends the launcher whatever it is doing, a message box on screen included.
  if (!splash->running_) std::exit(0);
  splash->End();
  return G_SOURCE_REMOVE;
}

gboolean LoadingSplash::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  static_cast<LoadingSplash*>(self)->End();
  return TRUE;
}

gboolean LoadingSplash::OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  // The whole picture is a handle to drag the splash by.
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  gtk_window_begin_move_drag(GTK_WINDOW(widget), static_cast<gint>(event->button),
                             static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                             event->time);
  return TRUE;
}

void LoadingSplash::OnDestroy(GtkWidget*, gpointer self) {
  auto* splash = static_cast<LoadingSplash*>(self);
  splash->receiver_.reset();
  splash->window_ = nullptr;
  splash->End();
}

int RunLoadingSplash(const LauncherConfig& config,
                     const std::vector<std::string>& ownArguments) {
  std::unique_ptr<LoadingSplash> splash;
  if (gtk_init_check(nullptr, nullptr)) {
    splash = LoadingSplash::CreateLoadingWindow(GetExeFolder() + kSplashImageFile);
  }
  if (!splash) {
    // Without a splash the application must still start.
    StartMainProgram(config, ownArguments);
    return 0;
  }
  splash->Show(config.endTime);
  if (!StartMainProgram(config, ownArguments)) return 0;
  splash->Run();
  return 0;
}

}  // namespace duvo3::launcher
