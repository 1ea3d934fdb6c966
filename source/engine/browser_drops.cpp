// Links dragged onto a view from anywhere (another program, another window). A link that the
// page does not take itself is loaded by the engine in the view's main frame: a load that no
// document of the view started, which the view's decision has to tell apart from the page's own.
#include <algorithm>
#include <deque>
#include <string>

#include "engine/browser_parts.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

constexpr const char* kDroppedKey = "duvo3-dropped-links";
// A drag's data comes at every move over the view as well; the latest ones are enough.
constexpr std::size_t kDroppedKept = 8;

using Dropped = std::deque<std::string>;

Dropped& DroppedOf(WebKitWebView* view) {
  auto* dropped = static_cast<Dropped*>(g_object_get_data(G_OBJECT(view), kDroppedKey));
  if (dropped == nullptr) {
    dropped = new Dropped();
    g_object_set_data_full(G_OBJECT(view), kDroppedKey, dropped,
                           [](gpointer data) { delete static_cast<Dropped*>(data); });
  }
  return *dropped;
}

void Note(WebKitWebView* view, const std::string& text) {
  // A URL list's or a link's first line (the rest is a title, or more links of a list).
  const std::string url = text.substr(0, text.find_first_of("\r\n"));
  if (url.empty()) return;
  Dropped& dropped = DroppedOf(view);
  std::string engineUrl = EngineUrl(url);
  if (std::find(dropped.begin(), dropped.end(), engineUrl) != dropped.end()) return;
  dropped.push_back(std::move(engineUrl));
  while (dropped.size() > kDroppedKept) dropped.pop_front();
}

// Connected before the engine's own handler, which runs last.
void OnDragDataReceived(GtkWidget* widget, GdkDragContext*, gint, gint, GtkSelectionData* data,
                        guint, guint, gpointer) {
  GuardCallback("OnDragDataReceived", [&] {
    if (data == nullptr) return;
    auto* view = WEBKIT_WEB_VIEW(widget);
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri != nullptr; ++uri) Note(view, *uri);
      g_strfreev(uris);
      return;
    }
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    if (bytes != nullptr && length > 0) {
      Note(view, std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                     .c_str());
    }
  });
}

}  // namespace

void WatchDroppedLinks(WebKitWebView* view) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), nullptr);
}

bool TakeDroppedLink(WebKitWebView* view, const std::string& url) {
  return std::erase(DroppedOf(view), url) != 0;
}

void ForgetDroppedLinks(WebKitWebView* view) { DroppedOf(view).clear(); }

}  // namespace duvo3
