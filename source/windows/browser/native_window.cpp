/*
 * Creates and drives the GTK top-level windows of browser windows. MakeNativeWindow puts the view
 * inside an overlay and connects handlers that find the owning BrowserWinHost through the widget.
 * Those handlers paint a self-drawn border, start resize drags from its ring, set grip cursors,
 * route closing, arrange child windows and shape rounded corners. Sizes are asked as outer sizes.
 * ResizeNativeWindow turns them into client sizes using the current frame and stores the request
 * on the widget, so a later frame change from the window manager can refit it. Overlay children
 * carry their band as object data, which the overlay's child-position handler reads.
 */
#include "windows/browser/native_window.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <memory>

#include "host/browser/main_window.h"
#include "host/startup/copy_data.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/script/gobject_ref.h"
#include "platform/copydata/copy_data_receiver.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

// The deleter lets ShapeNativeWindow hold its region in a unique_ptr, so the region is destroyed
// on every return.
struct RegionFree {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};

// When no primary monitor is set, this falls back to the first monitor; it returns null with no
// display or no monitors.
GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  return monitor;
}

struct EdgeGrip {
  BorderEdge edge;
  GdkWindowEdge gdkEdge;
  const char* cursor;
};

// Each edge maps to the window manager's drag edge and a CSS cursor name; opposite diagonals share
// a cursor.
inline constexpr EdgeGrip kEdgeGrips[] = {
    {BorderEdge::kTopLeft, GDK_WINDOW_EDGE_NORTH_WEST, "nwse-resize"},
    {BorderEdge::kTopRight, GDK_WINDOW_EDGE_NORTH_EAST, "nesw-resize"},
    {BorderEdge::kBottomLeft, GDK_WINDOW_EDGE_SOUTH_WEST, "nesw-resize"},
    {BorderEdge::kBottomRight, GDK_WINDOW_EDGE_SOUTH_EAST, "nwse-resize"},
    {BorderEdge::kLeft, GDK_WINDOW_EDGE_WEST, "ew-resize"},
    {BorderEdge::kRight, GDK_WINDOW_EDGE_EAST, "ew-resize"},
    {BorderEdge::kTop, GDK_WINDOW_EDGE_NORTH, "ns-resize"},
    {BorderEdge::kBottom, GDK_WINDOW_EDGE_SOUTH, "ns-resize"},
};

// Returns null for an edge value that has no row in the table.
const EdgeGrip* GripOf(BorderEdge edge) {
  for (const EdgeGrip& grip : kEdgeGrips) {
    if (grip.edge == edge) return &grip;
  }
  return nullptr;
}

// The grip under a pointer event of the window's own surface (the exposed border ring; the
// view covers the rest), for a sizeable window that draws its own border.
const EdgeGrip* GripAt(GtkWidget* widget, GdkWindow* eventWindow, double x, double y) {
  // Events of child surfaces, such as the view's, are ignored: only the exposed ring of the
  // window's own surface is a grip.
  if (eventWindow != gtk_widget_get_window(widget)) return nullptr;
  std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget);
  if (!win || !win->options().sizeable || !DrawsOwnBorder(win->options())) return nullptr;
  const Size size{gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
  return GripOf(HitBorder(static_cast<int>(x), static_cast<int>(y), size));
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  return GuardCallback("OnWindowButtonPress", [&]() -> gboolean {
    // Double and triple presses and other buttons pass through untouched.
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    const EdgeGrip* grip = GripAt(widget, event->window, event->x, event->y);
    if (grip == nullptr) return FALSE;
    // The window manager takes over the drag; TRUE stops any other handler from also seeing this
    // press.
    gtk_window_begin_resize_drag(GTK_WINDOW(widget), grip->gdkEdge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                 event->time);
    return TRUE;
  }, FALSE);
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
  GuardCallback("OnWindowMotion", [&] {
    GdkWindow* surface = gtk_widget_get_window(widget);
    if (event->window != surface) return;
    const EdgeGrip* grip = GripAt(widget, event->window, event->x, event->y);
    // An empty GRef passes a null cursor, which restores the default when the pointer leaves the
    // ring.
    GRef<GdkCursor> cursor;
    if (grip != nullptr) {
      cursor = GRef<GdkCursor>(gdk_cursor_new_from_name(gdk_window_get_display(surface), grip->cursor));
    }
    gdk_window_set_cursor(surface, cursor.get());
  });
  return FALSE;
}

// Only a window that draws its own border is painted here: the whole surface is filled with the
// border colour, and the inset view covers all but the ring.
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  GuardCallback("OnWindowDraw", [&] {
    std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget);
    if (!win || !DrawsOwnBorder(win->options())) return;
    const BorderColor& color = win->options().borderColor;
    // Colour components are 0 to 255 and are scaled to cairo's 0 to 1, so 255 gives 1.0.
    cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
    cairo_paint(cr);
  });
  // FALSE lets GTK go on to draw the children over the fill.
  return FALSE;
}

gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent*, gpointer) {
  GuardCallback("OnWindowDeleteEvent", [&] {
    if (std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget)) OnCloseQuery(*win);
  });
  // The window goes (or stays) by the close protocol, never by the toolkit's default.
  return TRUE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer) {
  GuardCallback("OnWindowConfigure", [&] {
    if (std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget)) {
      // Children are arranged against the frame's rectangle from NativeGeometry, not the client
      // area.
      ArrangeWinChildren(*win, NativeGeometry(widget));
    }
  });
  return FALSE;
}

void OnSizeAllocate(GtkWidget* widget, GdkRectangle* allocation, gpointer) {
  GuardCallback("OnWindowSizeAllocate", [&] {
    if (std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget)) {
      // The corner shape is recomputed for each new allocated size.
      ShapeNativeWindow(widget, win->options(), Size{allocation->width, allocation->height});
    }
  });
}

void OnDestroy(GtkWidget* widget, gpointer) {
  GuardCallback("OnWindowDestroy", [&] {
    // The host learns the native window is gone; nothing happens if it has already dropped its
    // record of the window.
    if (std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget)) win->NativeWindowGone();
  });
}

// The limits are of the outer size: the toolkit's hints, of the window's own size, leave the
// frame out.
void SetLimits(GtkWindow* window, const WindowOptions& options, const FrameExtents& frame) {
  // ClientLimits converts the outer limits using the frame, and both minimum and maximum are set
  // on every call.
  const SizeLimits client = ClientLimits(options, frame);
  GdkGeometry limits{};
  limits.min_width = client.min.width;
  limits.min_height = client.min.height;
  limits.max_width = client.max.width;
  limits.max_height = client.max.height;
  gtk_window_set_geometry_hints(window, nullptr, &limits,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// The object data owns an AskedOuterSize; each resize replaces it, and GObject frees the old one.
constexpr const char* kAskedOuterKey = "duvo3-asked-outer-size";
constexpr const char* kFrameExtentsProperty = "_NET_FRAME_EXTENTS";

// The window's own size as the window system has it; nothing before it is realized.
std::optional<Size> ClientSizeNow(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr) return std::nullopt;
  return Size{gdk_window_get_width(surface), gdk_window_get_height(surface)};
}

// The window manager framed the window, or framed it anew: a size asked before keeps to its
// outer size, and the limits leave the new frame out.
gboolean OnPropertyNotify(GtkWidget* widget, GdkEventProperty* event, gpointer) {
  GuardCallback("OnWindowFrameExtents", [&] {
    // Only frame-extent changes matter; every other property notification is ignored.
    if (event->atom != gdk_atom_intern_static_string(kFrameExtentsProperty)) return;
    const FrameExtents frame = NativeFrameExtents(widget);
    if (std::shared_ptr<BrowserWinHost> win = FindWinByNativeWindow(widget)) {
      SetLimits(GTK_WINDOW(widget), win->options(), frame);
    }
    // The pointer is read after SetLimits; it stays valid because nothing here replaces the data
    // before the refit.
    auto* asked = static_cast<AskedOuterSize*>(g_object_get_data(G_OBJECT(widget), kAskedOuterKey));
    const std::optional<Size> now = ClientSizeNow(widget);
    // Nothing to refit when no size was asked or the window has no surface yet.
    if (asked == nullptr || !now) return;
    // RefitToFrame gives nothing when the asked outer size still holds. Otherwise the new frame is
    // recorded so the next notification compares against it.
    if (std::optional<Size> client = RefitToFrame(*asked, *now, frame)) {
      asked->frame = frame;
      asked->client = *client;
      gtk_window_resize(GTK_WINDOW(widget), client->width, client->height);
    }
  });
  return FALSE;
}

// What the window manager offers on a decorated window: the system menu's close and move,
// the caption's minimise and maximise, and resizing only for a sizeable window.
void SetFrameFunctions(GtkWidget* window, const WindowOptions& options) {
  const FrameStyle style = FrameStyleOf(options);
  // Self-drawn and other styles leave the window manager's functions untouched. The call needs a
  // realized surface, which is why ShowNativeWindow calls it after realizing.
  if (style != FrameStyle::kSystemMenu && style != FrameStyle::kCaption) return;
  int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (style == FrameStyle::kCaption) functions |= GDK_FUNC_MINIMIZE | GDK_FUNC_MAXIMIZE;
  if (options.sizeable) functions |= GDK_FUNC_RESIZE;
  gdk_window_set_functions(gtk_widget_get_window(window), static_cast<GdkWMFunction>(functions));
}

}  // namespace

WorkArea CurrentWorkArea() {
  GdkMonitor* monitor = PrimaryMonitor();
  // No monitor gives an all-zero area.
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // An empty work area falls back to the monitor's full geometry.
  if (area.width <= 0 || area.height <= 0) gdk_monitor_get_geometry(monitor, &area);
  return WorkArea{area.width, area.height, area.x, area.y};
}

ScreenExtent CurrentScreen() {
  GdkMonitor* monitor = PrimaryMonitor();
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  return ScreenExtent{area.width, area.height};
}

GtkWidget* MakeNativeWindow(const WindowOptions& options, const std::string& title,
                            GtkWidget* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtkWindow = GTK_WINDOW(window);
  SetWindowClassName(gtkWindow, kHostWindowClass);
  ReceiveCopyDataLikeMainWindow(window);
  gtk_window_set_title(gtkWindow, ShownText(title, kShownTitleBytes).c_str());
  // A window that draws its own border gets no window-manager decoration, so its ring is the only
  // frame.
  gtk_window_set_decorated(gtkWindow, DrawsOwnBorder(options) ? FALSE : TRUE);
  gtk_window_set_keep_above(gtkWindow, options.stayOnTop);
  gtk_window_set_skip_taskbar_hint(gtkWindow, !options.onTaskbar);
  // App-paintable keeps GTK from painting a theme background over OnDraw's fill.
  gtk_widget_set_app_paintable(window, TRUE);
  // A disabled window takes no pointer or key input, its own view's included; it still shows.
  gtk_widget_set_sensitive(window, options.enabled);
  // There is no frame yet, so the limits are first set as if the frame were empty;
  // OnPropertyNotify sets them again once the frame exists.
  SetLimits(gtkWindow, options, FrameExtents{});

  GtkWidget* overlay = gtk_overlay_new();
  // The same margin on all four sides leaves a ring of that width for OnDraw's border and the
  // resize grips.
  const int inset = ViewInset(options);
  gtk_widget_set_margin_start(view, inset);
  gtk_widget_set_margin_end(view, inset);
  gtk_widget_set_margin_top(view, inset);
  gtk_widget_set_margin_bottom(view, inset);
  gtk_container_add(GTK_CONTAINER(overlay), view);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show(view);
  gtk_widget_show(overlay);

  // Without these masks the grip, cursor and frame-extent handlers would never receive their
  // events.
  gtk_widget_add_events(window,
                        GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK | GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window, "property-notify-event", G_CALLBACK(OnPropertyNotify), nullptr);
  g_signal_connect(window, "button-press-event", G_CALLBACK(OnButtonPress), nullptr);
  g_signal_connect(window, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(window, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), nullptr);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), nullptr);
  g_signal_connect(window, "size-allocate", G_CALLBACK(OnSizeAllocate), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);

  // The window is not realized yet, so NativeFrameExtents returns an empty frame; the stored
  // request is refitted when the real frame arrives.
  PlaceNativeWindow(window, GeometryOf(options));
  return window;
}

namespace {

constexpr const char* kOverlayBandKey = "duvo3-overlay-band";
constexpr const char* kOverlayPositionedKey = "duvo3-overlay-positioned";

// The overlay gives each child placed by PlaceOverlayChild its band; others keep GTK's place.
gboolean OnChildPosition(GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer) {
  return GuardCallback(
      "OverlayChildPosition",
      [&]() -> gboolean {
        const auto* band =
            static_cast<const Band*>(g_object_get_data(G_OBJECT(child), kOverlayBandKey));
        if (band == nullptr) return FALSE;
        *allocation = GdkRectangle{band->x, band->y, NativeExtent(band->width),
                                   NativeExtent(band->height)};
        return TRUE;
      },
      gboolean{FALSE});
}

}  // namespace

void PlaceOverlayChild(GtkWidget* window, GtkWidget* child, const Band& band) {
  // Either the overlay itself or a window whose single child is the overlay is accepted; anything
  // else is ignored.
  GtkWidget* overlay = GTK_IS_OVERLAY(window) ? window : gtk_bin_get_child(GTK_BIN(window));
  if (overlay == nullptr || !GTK_IS_OVERLAY(overlay)) return;
  // The marker makes the position handler connect once per overlay; the overlay pointer serves
  // only as a non-null flag.
  if (g_object_get_data(G_OBJECT(overlay), kOverlayPositionedKey) == nullptr) {
    g_signal_connect(overlay, "get-child-position", G_CALLBACK(OnChildPosition), nullptr);
    g_object_set_data(G_OBJECT(overlay), kOverlayPositionedKey, overlay);
  }
  // Each call replaces the child's band, and the band is freed with the child or the next
  // replacement.
  g_object_set_data_full(G_OBJECT(child), kOverlayBandKey, new Band(band),
                         [](gpointer data) { delete static_cast<Band*>(data); });
  // A child already in the overlay is not added a second time; only its band changes.
  if (gtk_widget_get_parent(child) != overlay) gtk_overlay_add_overlay(GTK_OVERLAY(overlay), child);
  // The queued resize makes the overlay ask for positions again, so the new band takes effect.
  gtk_widget_queue_resize(overlay);
}

std::optional<Band> OverlayChildBand(GtkWidget* child) {
  const auto* band = static_cast<const Band*>(g_object_get_data(G_OBJECT(child), kOverlayBandKey));
  if (band == nullptr) return std::nullopt;
  return *band;
}

void RaiseOverlayChild(GtkWidget* child) {
  GtkWidget* overlay = gtk_widget_get_parent(child);
  if (overlay == nullptr || !GTK_IS_OVERLAY(overlay)) return;
  // Position -1 moves the child to the end of the overlay order, where it is drawn above the
  // others.
  gtk_overlay_reorder_overlay(GTK_OVERLAY(overlay), child, -1);
}

void ShowNativeWindow(GtkWidget* window, const WindowOptions& options) {
  // Realized here, after its view has started loading, hidden or not: it has its handle from now.
  gtk_widget_realize(window);
  // Frame functions need the surface that was just realized.
  SetFrameFunctions(window, options);
  if (std::optional<int> alpha = WindowAlpha(options)) {
    // Alpha is 0 to 255, so 128 gives an opacity of about 0.5.
    gtk_widget_set_opacity(window, *alpha / 255.0);
  }
  // A hidden window is still realized, with its functions and opacity set.
  if (!options.visible) return;
  gtk_widget_show(window);
  // Window state 1 iconifies the window after it is shown; other states do nothing here.
  if (options.windowState == 1) gtk_window_iconify(GTK_WINDOW(window));
}

Band NativeGeometry(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  // An unrealized window gives an all-zero band.
  if (surface == nullptr) return {};
  // The frame's rectangle: the window manager's frame (_NET_FRAME_EXTENTS) around the window,
  // or the window itself where it has none.
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  return Band{frame.x, frame.y, frame.width, frame.height};
}

// Example: frame at (100, 50), 820 by 620; origin at (110, 80); client 800 by 580. That gives left
// 10, right 100+820-110-800 = 10, top 30 and bottom 50+620-80-580 = 10.
FrameExtents NativeFrameExtents(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (surface == nullptr) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(surface, &frame);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(surface, &x, &y);
  FrameExtents extents{x - frame.x, frame.x + frame.width - x - gdk_window_get_width(surface),
                       y - frame.y, frame.y + frame.height - y - gdk_window_get_height(surface)};
  // A frame that does not hold the window is none.
  if (extents.left < 0 || extents.right < 0 || extents.top < 0 || extents.bottom < 0) return {};
  return extents;
}

Size NativeClientSize(GtkWidget* window, const Size& outer) {
  const std::optional<Size> now = ClientSizeNow(window);
  // Before the window is realized, the outer size stands in for the client size.
  return now ? *now : outer;
}

void PlaceNativeWindow(GtkWidget* window, const Band& geometry) {
  // The frame's corner goes there (the toolkit's default gravity).
  gtk_window_move(GTK_WINDOW(window), geometry.x, geometry.y);
  ResizeNativeWindow(window, Size{geometry.width, geometry.height});
}

void ResizeNativeWindow(GtkWidget* window, const Size& size) {
  // The frame as it is now; a frame the window manager puts around the window later refits
  // the size (OnPropertyNotify).
  const FrameExtents frame = NativeFrameExtents(window);
  // The asked outer size, the frame it was computed with and the resulting client size are all
  // stored, so OnPropertyNotify can tell when the frame has changed.
  const Size client = ClientSizeFor(size, frame);
  g_object_set_data_full(G_OBJECT(window), kAskedOuterKey,
                         new AskedOuterSize{size, frame, client},
                         [](gpointer data) { delete static_cast<AskedOuterSize*>(data); });
  gtk_window_resize(GTK_WINDOW(window), client.width, client.height);
}

void ShapeNativeWindow(GtkWidget* window, const WindowOptions& options, const Size& size) {
  // Windows with a window-manager frame are never shaped.
  if (!DrawsOwnBorder(options)) return;
  const CornerShape shape = ShapeCorners(size, options.rcTop, options.rcBottom);
  switch (shape.change) {
    case CornerShape::Change::kKeep:
      return;
    case CornerShape::Change::kRemove:
      // A null region removes any earlier shape, so the whole rectangle shows.
      gtk_widget_shape_combine_region(window, nullptr);
      return;
    case CornerShape::Change::kSet: {
      std::unique_ptr<cairo_region_t, RegionFree> region(cairo_region_create());
      for (const Band& band : shape.bands) {
        // Empty bands are skipped rather than added to the region.
        if (band.width <= 0 || band.height <= 0) continue;
        const cairo_rectangle_int_t rect{band.x, band.y, band.width, band.height};
        cairo_region_union_rectangle(region.get(), &rect);
      }
      gtk_widget_shape_combine_region(window, region.get());
      return;
    }
  }
}

bool IsNativeWindowMaximised(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  // An unrealized window reports not maximised.
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
}

void RaiseNativeWindow(GtkWidget* window) {
  // An unrealized window is not raised.
  if (GdkWindow* surface = gtk_widget_get_window(window)) gdk_window_raise(surface);
}

}  // namespace duvo3
