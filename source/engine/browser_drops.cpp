// Links dragged onto a view from outside it (another program, another window). A link that the
// page does not take itself is loaded by the engine in the view's main frame: a load that no
// document of the view started, which the view's decision has to tell apart from the page's own.
// A drag that starts in the view is the view's own: the engine loads nothing its page drops on
// itself, and the page's own click on the link afterwards is the page's.
#include <cstdint>
#include <string>

#include "engine/browser_parts.h"
#include "engine/dropped_links.h"
#include "lib/base/callback_guard.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

namespace {

constexpr const char* kDroppedKey = "duvo3-dropped-links";

// What a view keeps of the drags over it; the drag it last saw is held so that its context is
// not freed and its address taken by the next one.
struct ViewDrops {
  DroppedLinks links;
  GRef<GdkDragContext> drag;
  std::uint64_t serial = 0;

  std::uint64_t SerialOf(GdkDragContext* context) {
    if (drag.get() != context) {
      drag = GRef<GdkDragContext>::Retain(context);
      ++serial;
    }
    return serial;
  }
};

ViewDrops& DropsOf(WebKitWebView* view) {
  auto* drops = static_cast<ViewDrops*>(g_object_get_data(G_OBJECT(view), kDroppedKey));
  if (drops == nullptr) {
    drops = new ViewDrops();
    g_object_set_data_full(G_OBJECT(view), kDroppedKey, drops,
                           [](gpointer data) { delete static_cast<ViewDrops*>(data); });
  }
  return *drops;
}

// Only a drag that another widget or program started counts; the view's own drags come back
// to it as any drag does.
bool FromOutside(GtkWidget* view, GdkDragContext* context) {
  return context != nullptr && gtk_drag_get_source_widget(context) != view;
}

void Offer(WebKitWebView* view, GdkDragContext* context, const std::string& text) {
  // A URL list's or a link's first line (the rest is a title, or more links of a list).
  const std::string url = text.substr(0, text.find_first_of("\r\n"));
  if (url.empty()) return;
  ViewDrops& drops = DropsOf(view);
  drops.links.Offered(drops.SerialOf(context), EngineUrl(url));
}

// Connected before the engine's own handlers, which run last. The engine asks for a drag's
// data as it first comes over the view, whether or not it is dropped there.
void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                        guint, guint, gpointer) {
  GuardCallback("OnDragDataReceived", [&] {
    if (data == nullptr || !FromOutside(widget, context)) return;
    auto* view = WEBKIT_WEB_VIEW(widget);
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri != nullptr; ++uri) Offer(view, context, *uri);
      g_strfreev(uris);
      return;
    }
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    if (bytes != nullptr && length > 0) {
      Offer(view, context,
            std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)).c_str());
    }
  });
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint, gpointer) {
  GuardCallback("OnDragDrop", [&] {
    if (!FromOutside(widget, context)) return;
    ViewDrops& drops = DropsOf(WEBKIT_WEB_VIEW(widget));
    drops.links.Dropped(drops.SerialOf(context));
  });
  // The engine's handler takes the drop.
  return FALSE;
}

}  // namespace

void WatchDroppedLinks(WebKitWebView* view) {
  g_signal_connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), nullptr);
}

bool TakeDroppedLink(WebKitWebView* view, const std::string& url) { return DropsOf(view).links.Take(url); }

void ForgetDroppedLinks(WebKitWebView* view) { DropsOf(view).links.Forget(); }

}  // namespace duvo3
