#include "windows/browser/popups.h"

#include <gtk/gtk.h>

#include "host/browser/browser_client.h"
#include "lib/base/app_values.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

// A popup made from the stash takes the size its features asked for, else this one.
inline constexpr int kPopupWidth = 800;
inline constexpr int kPopupHeight = 600;

std::optional<PopupRequest>& Stash() {
  static std::optional<PopupRequest> stash;
  return stash;
}

// The popup the engine would have made: a plain top-level window with a browser of its own
// loading the URL, at the features' geometry.
void MakePopup(const PopupRequest& request) {
  BrowserOptions options;
  options.developerExtras = DevMode();
  std::shared_ptr<Browser> browser = Browser::Create(options, BrowserClientInstance());
  if (!browser) return;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), request.width.value_or(kPopupWidth),
                              request.height.value_or(kPopupHeight));
  if (request.x || request.y) {
    gtk_window_move(GTK_WINDOW(window), request.x.value_or(0), request.y.value_or(0));
  }
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  // The page's window.close() takes the view; its window goes with it.
  g_signal_connect_object(browser->widget(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer top) {
                            GuardCallback("PopupViewDestroy",
                                          [&] { gtk_widget_destroy(GTK_WIDGET(top)); });
                          }),
                          window, GConnectFlags(0));
  gtk_widget_show_all(window);
  browser->LoadUrl(request.url);
}

}  // namespace

void StashPopup(const PopupRequest& request) { Stash() = request; }

void ClearPopupStash() { Stash().reset(); }

const std::optional<PopupRequest>& StashedPopup() {
  static const std::optional<PopupRequest> none;
  return Stash() && !Stash()->url.empty() ? Stash() : none;
}

bool CreateStashedPopup() {
  if (!StashedPopup()) return false;
  // Emptied first: the browser's first callbacks may already look at the stash.
  const PopupRequest request = *Stash();
  ClearPopupStash();
  MakePopup(request);
  return true;
}

std::optional<std::string> TakeStashedPopupUrl() {
  if (!StashedPopup()) return std::nullopt;
  std::string url = Stash()->url;
  ClearPopupStash();
  return url;
}

void RecordPagePopup(const std::string&, const std::string&, const std::string&) {}

bool AdoptPopupAsPage(const std::shared_ptr<Browser>&) { return false; }

}  // namespace duvo3
