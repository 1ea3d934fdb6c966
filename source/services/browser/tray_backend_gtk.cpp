#include "services/browser/tray_backend_gtk.h"

#include <map>

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"

// GtkStatusIcon is deprecated in GTK3 but is its only way into the X11 system tray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace duvo3 {

namespace {

inline constexpr const char* kNotificationsBusName = "org.freedesktop.Notifications";
// How long the question whether a notification service runs may take.
inline constexpr int kNotificationsProbeTimeoutMs = 1000;
inline constexpr const char* kBalloonErrorPrefix = "[Tray Balloon Error]:";

class PixbufImage : public TrayImage {
 public:
  explicit PixbufImage(GRef<GdkPixbuf> pixbuf) : pixbuf_(std::move(pixbuf)) {}
  GdkPixbuf* pixbuf() const { return pixbuf_.get(); }

 private:
  GRef<GdkPixbuf> pixbuf_;
};

GdkPixbuf* PixbufOf(const TrayImage* image) {
  return image ? static_cast<const PixbufImage*>(image)->pixbuf() : nullptr;
}

// The icon names of the balloon flags: 1 information, 2 warning, 3 error in the low four bits;
// the higher bits (no sound, a large icon) change nothing here.
const char* BalloonIconName(std::uint32_t flags) {
  switch (flags & 0x0Fu) {
    case 1: return "dialog-information";
    case 2: return "dialog-warning";
    case 3: return "dialog-error";
    default: return nullptr;
  }
}

// Whether a notification service owns its name on the session bus, asked with a short
// time-out: without one, showing a notification could wait for the bus's own long time-out.
bool NotificationServiceRuns(std::string& why) {
  GErrorHolder error;
  GRef<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    why = error.message("no session bus");
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", kNotificationsBusName), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, kNotificationsProbeTimeoutMs, nullptr, error.out());
  if (!reply) {
    why = error.message("no answer from the session bus");
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  if (!owned) why = "no notification service";
  return owned;
}

class GtkTrayBackend : public TrayBackend {
 public:
  GtkTrayBackend() {
    menu_ = GRef<GtkWidget>::Sink(gtk_menu_new());
  }

  ~GtkTrayBackend() override {
    StopTimer();
    Remove();
    CloseBalloon();
    gtk_widget_destroy(menu_.get());
  }

  void SetEvents(TrayBackendEvents* events) override { events_ = events; }

  TrayImageRef LoadImage(const std::string& path) override {
    GErrorHolder error;
    GRef<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path.c_str(), error.out()));
    if (!pixbuf) return nullptr;
    return std::make_shared<PixbufImage>(std::move(pixbuf));
  }

  // A hidden icon shows nothing in the system tray, so the status icon is made only when it
  // is first shown, visible from the start. Made at once and hidden straight away, its tray
  // window is unmapped before the tray host has embedded it, and GDK then meets a map with
  // no unmap before it (a Gdk-CRITICAL on every start of an application with a tray icon).
  bool Place(const TrayImage*) override {
    if (placed_) return false;
    placed_ = true;
    return true;
  }

  bool Show(const TrayImage* image) override {
    if (!placed_) return false;
    if (!icon_) {
      icon_.reset(image ? gtk_status_icon_new_from_pixbuf(PixbufOf(image)) : gtk_status_icon_new());
      g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(OnButtonPress), this);
      g_signal_connect(icon_.get(), "popup-menu", G_CALLBACK(OnPopupMenu), this);
      return true;
    }
    gtk_status_icon_set_from_pixbuf(icon_.get(), PixbufOf(image));
    gtk_status_icon_set_visible(icon_.get(), TRUE);
    return true;
  }

  bool Hide() override {
    if (!placed_) return false;
    if (icon_) gtk_status_icon_set_visible(icon_.get(), FALSE);
    return true;
  }

  bool Remove() override {
    if (!placed_) return false;
    placed_ = false;
    if (icon_) {
      g_signal_handlers_disconnect_by_data(icon_.get(), this);
      gtk_status_icon_set_visible(icon_.get(), FALSE);
      icon_.reset();
    }
    CloseBalloon();
    return true;
  }

  bool ShowBalloon(const TrayBalloon& balloon) override {
    std::string why;
    if (!notify_is_initted() && !notify_init(g_get_prgname() ? g_get_prgname() : "duvo3")) {
      why = "the notification library did not start";
    } else if (NotificationServiceRuns(why)) {
      // A notification needs a summary; an empty title gives the text that place.
      const bool titled = !balloon.title.empty();
      const char* summary = titled ? balloon.title.c_str() : balloon.text.c_str();
      const char* body = titled ? balloon.text.c_str() : nullptr;
      // The icon's one balloon: a shown notification is replaced, not joined by another.
      if (notification_) {
        notify_notification_update(notification_.get(), summary, body, BalloonIconName(balloon.flags));
      } else {
        notification_.reset(notify_notification_new(summary, body, BalloonIconName(balloon.flags)));
        notify_notification_add_action(notification_.get(), "default", "default",
                                       OnNotificationAction, this, nullptr);
      }
      notify_notification_set_timeout(notification_.get(), static_cast<gint>(balloon.timeoutMs));
      GErrorHolder error;
      if (notify_notification_show(notification_.get(), error.out())) return true;
      why = error.message("the notification was not shown");
      DropNotification();
    }
    WriteHostLog(std::string(kBalloonErrorPrefix) + why, true);
    return false;
  }

  bool AppendMenuItem(int commandId, const std::string& caption) override {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(GtkMenuLabel(caption).c_str());
    g_object_set_data(G_OBJECT(item), "duvo3-command-id", GINT_TO_POINTER(commandId));
    g_signal_connect(item, "activate", G_CALLBACK(OnItemActivate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
    gtk_widget_show(item);
    items_[commandId] = item;
    return true;
  }

  bool DeleteMenuItem(int commandId) override {
    const auto found = items_.find(commandId);
    if (found == items_.end()) return false;
    gtk_widget_destroy(found->second);
    items_.erase(found);
    return true;
  }

  bool SetMenuItemCaption(int commandId, const std::string& caption) override {
    const auto found = items_.find(commandId);
    if (found == items_.end()) return false;
    gtk_menu_item_set_label(GTK_MENU_ITEM(found->second), GtkMenuLabel(caption).c_str());
    return true;
  }

  bool SetMenuItemEnabled(int commandId, bool enabled) override {
    const auto found = items_.find(commandId);
    if (found == items_.end()) return false;
    gtk_widget_set_sensitive(found->second, enabled);
    return true;
  }

  void CloseBalloon() override {
    if (!notification_) return;
    std::string why;
    // Asked only of a service that runs: closing waits for its answer.
    if (NotificationServiceRuns(why)) {
      GErrorHolder error;
      notify_notification_close(notification_.get(), error.out());
    }
    DropNotification();
  }

  // The menu opens to the left of the pointer, its top right corner there, as the system's
  // tray menus do; it moves as usual where the screen's edge leaves no room.
  void PopupMenu() override {
    GtkMenu* menu = GTK_MENU(menu_.get());
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
      gtk_menu_popup_at_pointer(menu, nullptr);
      return;
    }
    GdkScreen* screen = nullptr;
    GdkRectangle at{0, 0, 1, 1};
    gdk_device_get_position(pointer, &screen, &at.x, &at.y);
    gtk_menu_popup_at_rect(menu, gdk_screen_get_root_window(screen), &at, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_EAST, nullptr);
  }

  bool StartTimer(int intervalMs) override {
    StopTimer();
    timer_ = g_timeout_add(static_cast<guint>(intervalMs), OnTimer, this);
    return timer_ != 0;
  }

  void StopTimer() override {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
  }

 private:
  // Forgets the notification here; the service may still show it.
  void DropNotification() {
    if (!notification_) return;
    notify_notification_clear_actions(notification_.get());
    notification_.reset();
  }

  static gboolean OnButtonPress(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    return GuardCallback("TrayButtonPress", [&] {
      if (event->button == 1 && event->type == GDK_2BUTTON_PRESS) {
        static_cast<GtkTrayBackend*>(self)->events_->OnDoubleClick();
      }
      return FALSE;
    }, FALSE);
  }

  static void OnPopupMenu(GtkStatusIcon*, guint, guint, gpointer self) {
    GuardCallback("TrayPopupMenu", [&] { static_cast<GtkTrayBackend*>(self)->events_->OnRightClick(); });
  }

  static void OnItemActivate(GtkMenuItem* item, gpointer self) {
    GuardCallback("TrayMenuItem", [&] {
      const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "duvo3-command-id"));
      static_cast<GtkTrayBackend*>(self)->events_->OnMenuChoice(id);
    });
  }

  static void OnNotificationAction(NotifyNotification*, char*, gpointer self) {
    GuardCallback("TrayBalloonClick",
                  [&] { static_cast<GtkTrayBackend*>(self)->events_->OnBalloonClick(); });
  }

  static gboolean OnTimer(gpointer self) {
    return GuardCallback("TrayAnimationTimer", [&] {
      static_cast<GtkTrayBackend*>(self)->events_->OnTimer();
      return G_SOURCE_CONTINUE;
    }, G_SOURCE_CONTINUE);
  }

  TrayBackendEvents* events_ = nullptr;
  bool placed_ = false;
  GRef<GtkStatusIcon> icon_;
  GRef<GtkWidget> menu_;
  std::map<int, GtkWidget*> items_;
  GRef<NotifyNotification> notification_;
  guint timer_ = 0;
};

}  // namespace

std::unique_ptr<TrayBackend> MakeGtkTrayBackend() { return std::make_unique<GtkTrayBackend>(); }

std::string GtkMenuLabel(const std::string& caption) {
  std::string label;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '_') {
      label += "__";
    } else if (c != '&') {
      label += c;
    } else if (i + 1 < caption.size()) {
      // "&&" is an "&"; "&" before any other character marks it.
      const char next = caption[++i];
      label += next == '&' ? "&" : next == '_' ? "__" : std::string("_") + next;
    }
  }
  return label;
}

}  // namespace duvo3

G_GNUC_END_IGNORE_DEPRECATIONS
