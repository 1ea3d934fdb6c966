// The real tray back-end on the test display: icon files through gdk-pixbuf, the icon's
// states, and balloons with and without a notification service on a private session bus.
#include "services/browser/tray_backend_gtk.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "host/common/app_settings.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {
namespace {

// Event sink for the real back-end that counts balloon clicks and timer ticks and ignores the
// other events.
struct CountingEvents : TrayBackendEvents {
  void OnDoubleClick() override {}
  void OnRightClick() override {}
  void OnMenuChoice(int) override {}
  void OnBalloonClick() override { ++balloonClicks; }
  void OnTimer() override { ++ticks; }
  int balloonClicks = 0;
  int ticks = 0;
};

// A 1 x 1 icon file of 32 bits per pixel, as icon editors write them.
std::vector<unsigned char> TinyIco() {
  // The bytes are written unchanged to a .ico file; the load test needs only that the pixbuf
  // loaders accept them and reject plain text.
  std::vector<unsigned char> bytes = {0, 0, 1, 0, 1, 0,                       // one image
                                      1, 1, 0, 0, 1, 0, 32, 0,                // 1 x 1, 32 bpp
                                      48, 0, 0, 0, 22, 0, 0, 0};              // size, offset
  const unsigned char header[40] = {40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0};
  bytes.insert(bytes.end(), header, header + 40);
  const unsigned char pixelAndMask[8] = {0, 0, 255, 255, 0, 0, 0, 0};  // red, opaque
  bytes.insert(bytes.end(), pixelAndMask, pixelAndMask + 8);
  return bytes;
}

// Reads a whole file as text; used to search the host log for the balloon error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The notifications the mock service was asked to show, in order.
struct Notified {
  // The id of the notification to replace, where 0 asks for a new one, as the notification
  // specification defines.
  std::uint32_t replaces = 0;
  std::string icon;
  std::string summary;
  std::string body;
  std::int32_t timeout = 0;
  bool hasDefault = false;  // the "default" action: a click on the notification
};

// What the mock service was asked: the notifications to show and the ids to close.
struct DaemonCalls {
  std::vector<Notified> shown;
  std::vector<std::uint32_t> closed;
};

// Calls GetCalls on the mock's org.freedesktop.DBus.Mock interface for every recorded call, in
// order. Each call is a timestamp, a method name and its arguments as variants. Notify's eight
// arguments follow the specification: app name, replaces id, icon, summary, body, actions, hints
// and timeout, so indices 1 to 5 and 7 are read.
DaemonCalls NotifyCalls(GDBusConnection* bus) {
  DaemonCalls asked;
  std::vector<Notified>& shown = asked.shown;
  GVariant* calls = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.DBus.Mock", "GetCalls", nullptr, G_VARIANT_TYPE("(a(tsav))"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  // A failed call yields no records, so the callers' size checks fail instead of reading a null
  // reply.
  if (calls == nullptr) return asked;
  GVariantIter* iter = nullptr;
  g_variant_get(calls, "(a(tsav))", &iter);
  guint64 stamp = 0;
  const char* method = nullptr;
  GVariantIter* args = nullptr;
  while (g_variant_iter_next(iter, "(t&sav)", &stamp, &method, &args)) {
    std::vector<GVariant*> values;
    // Each argument is boxed in a variant inside av; it is unwrapped, and the box is released at
    // once.
    for (GVariant* value; (value = g_variant_iter_next_value(args)) != nullptr;) {
      values.push_back(g_variant_get_variant(value));
      g_variant_unref(value);
    }
    if (std::string(method) == "Notify" && values.size() == 8) {
      Notified notified;
      notified.replaces = g_variant_get_uint32(values[1]);
      notified.icon = g_variant_get_string(values[2], nullptr);
      notified.summary = g_variant_get_string(values[3], nullptr);
      notified.body = g_variant_get_string(values[4], nullptr);
      const gchar** actions = g_variant_get_strv(values[5], nullptr);
      // The actions list alternates keys and labels, and a "default" key asks to be told of a
      // click on the notification itself.
      for (const gchar** a = actions; *a; ++a) notified.hasDefault |= std::string(*a) == "default";
      // g_variant_get_strv returns a container freed with g_free; its strings stay owned by the
      // variant.
      g_free(actions);
      notified.timeout = g_variant_get_int32(values[7]);
      shown.push_back(notified);
    }
    if (std::string(method) == "CloseNotification" && values.size() == 1) {
      asked.closed.push_back(g_variant_get_uint32(values[0]));
    }
    // The unwrapped values are released only after their strings were copied into Notified.
    for (GVariant* value : values) g_variant_unref(value);
    g_variant_iter_free(args);
  }
  g_variant_iter_free(iter);
  g_variant_unref(calls);
  return asked;
}

class TrayBackendGtkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display, gtk_init_check fails and the test stops here.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    base_ = "/tmp/duvo3-tray-backend-" + std::to_string(getpid());
    // A log file for each process lets the balloon test look for the error it expects; any old
    // copy is removed so stale text cannot match.
    ProcessSettings().logs.host_log_path = base_ + ".log";
    std::remove(ProcessSettings().logs.host_log_path.c_str());
  }
  void TearDown() override {
    backend_.reset();
    // The spawned bus and mock service are sent SIGTERM after the back-end is gone.
    for (GPid pid : children_) kill(pid, SIGTERM);
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    std::remove((base_ + ".ico").c_str());
    std::remove((base_ + ".txt").c_str());
  }

  std::unique_ptr<TrayBackend> MakeBackend() {
    std::unique_ptr<TrayBackend> backend = MakeGtkTrayBackend();
    backend->SetEvents(&events_);
    return backend;
  }

  // Starts argv from PATH without waiting; if out is given, it receives the child's standard
  // output as a pipe. argv is taken by value so data() yields the mutable strings GLib wants, and
  // each started pid is kept for TearDown.
  GPid Spawn(std::vector<std::string> argv, gint* out) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    const bool spawned = g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH,
                                                  nullptr, nullptr, &pid, nullptr, out, nullptr,
                                                  &error);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    g_clear_error(&error);
    if (spawned) children_.push_back(pid);
    return pid;
  }

  // A private session bus, the session bus of this process from now on; its address.
  std::string StartBus() {
    gint out = -1;
    // --print-address=1 writes the bus address to standard output, the pipe, and --nofork keeps
    // the spawned pid that of the bus itself.
    Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, &out);
    std::string address;
    // The address is the first line the bus prints; reading stops at the newline or at end of
    // output.
    for (char c; out >= 0 && read(out, &c, 1) == 1 && c != '\n';) address += c;
    if (out >= 0) close(out);
    EXPECT_FALSE(address.empty());
    // Overwritten so that any later session-bus connection in this process uses the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return address;
  }

  // A private session bus with a mock notification service on it.
  GRef<GDBusConnection> StartNotificationService() {
    const std::string address = StartBus();
    // The mock service script, named by the DUVO3_NOTIFICATION_DAEMON define, is run with python3
    // and given a file path under base_.
    Spawn({"/usr/bin/python3", DUVO3_NOTIFICATION_DAEMON, base_ + ".notifications"}, nullptr);
    GError* error = nullptr;
    // These flags make the connection authenticate as a client and join the message bus, which
    // lets calls address services by name.
    GRef<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    g_clear_error(&error);
    // The service takes its name once its interpreter has started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls NameHasOwner every 50 ms for up to 20 s; if the connection failed, the loop is skipped
    // and the test is marked failed.
    while (bus && std::chrono::steady_clock::now() < deadline) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
          G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
      gboolean owned = FALSE;
      if (reply) g_variant_get(reply, "(b)", &owned);
      if (reply) g_variant_unref(reply);
      if (owned) return bus;
      g_usleep(50000);
    }
    ADD_FAILURE() << "no mock notification service";
    // An empty reference, which the callers' ASSERT_TRUE(bus) turns into a stop.
    return {};
  }

  std::string base_;
  CountingEvents events_;
  std::unique_ptr<TrayBackend> backend_;
  std::vector<GPid> children_;
};

TEST_F(TrayBackendGtkTest, IconFilesLoadThroughThePixbufLoadersAndTheIconKeepsItsStates) {
  const std::vector<unsigned char> ico = TinyIco();
  // Binary mode writes the bytes unchanged.
  std::ofstream(base_ + ".ico", std::ios::binary)
      .write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  std::ofstream(base_ + ".txt") << "not an icon";
  backend_ = MakeBackend();
  const TrayImageRef icon = backend_->LoadImage(base_ + ".ico");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(backend_->LoadImage(base_ + ".txt"), nullptr);
  // Show and Hide both fail until the icon is placed.
  EXPECT_FALSE(backend_->Show(icon.get()));  // not in the tray yet
  EXPECT_FALSE(backend_->Hide());
  EXPECT_TRUE(backend_->Place(icon.get()));
  EXPECT_FALSE(backend_->Place(icon.get()));
  EXPECT_TRUE(backend_->Show(icon.get()));
  EXPECT_TRUE(backend_->Show(nullptr));  // the blank tick
  EXPECT_TRUE(backend_->Hide());
  EXPECT_TRUE(backend_->Remove());
  // Removal reports whether an icon was there, so a second one fails.
  EXPECT_FALSE(backend_->Remove());
  // Menu items work without an icon in the tray.
  EXPECT_TRUE(backend_->AppendMenuItem(10, "A"));
  EXPECT_TRUE(backend_->SetMenuItemCaption(10, "B"));
  EXPECT_TRUE(backend_->SetMenuItemEnabled(10, false));
  EXPECT_TRUE(backend_->DeleteMenuItem(10));
  EXPECT_FALSE(backend_->DeleteMenuItem(10));
  // Unlike the fake back-end, the real one refuses to enable an id that no longer has an item.
  EXPECT_FALSE(backend_->SetMenuItemEnabled(10, true));
}

// The shown popup window of the process, or null.
GtkWidget* ShownPopup() {
  // The list is freed with g_list_free, but the windows in it belong to GTK; when several popups
  // are mapped, the last one listed is returned.
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* shown = nullptr;
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
    GtkWindow* window = GTK_WINDOW(entry->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      shown = GTK_WIDGET(window);
    }
  }
  g_list_free(toplevels);
  return shown;
}

TEST_F(TrayBackendGtkTest, TheMenuOpensWithItsTopRightCornerAtThePointer) {
  backend_ = MakeBackend();
  ASSERT_TRUE(backend_->AppendMenuItem(10, "A menu item of some width"));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  ASSERT_NE(seat, nullptr);
  // The pointer is moved to (500, 400) and the display synced, so the menu is placed against a
  // known pointer position.
  gdk_device_warp(gdk_seat_get_pointer(seat), gdk_screen_get_default(), 500, 400);
  gdk_display_sync(gdk_display_get_default());
  backend_->PopupMenu();
  GtkWidget* popup = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The main loop is pumped without blocking until the menu's popup is mapped, for up to 5 s.
  while ((popup = ShownPopup()) == nullptr && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  ASSERT_NE(popup, nullptr);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(popup), &x, &y);
  const int width = gdk_window_get_width(gtk_widget_get_window(popup));
  // A width over 20 px keeps the right-edge check apart from the left edge.
  EXPECT_GT(width, 20);
  // The right edge lands at the pointer's x and the top at its y, within 2 px.
  EXPECT_NEAR(x + width, 500, 2);
  EXPECT_NEAR(y, 400, 2);
}

TEST(GtkMenuLabelTest, TheSystemsMnemonicsBecomeGtksAndUnderscoresStayText) {
  // '&' becomes GTK's '_' mark, "&&" is a literal '&', a literal '_' is doubled, and a trailing
  // '&' is dropped; a mark before an underscore is dropped and the underscore is doubled, so "&_x"
  // gives "__x".
  const std::pair<std::string, std::string> cases[] = {
      {"Open", "Open"},
      {"&Open", "_Open"},
      {"Save && E&xit", "Save & E_xit"},
      {"snake_case", "snake__case"},
      {"&_x", "__x"},
      {"end&", "end"},
      {"&\xC3\xA9t\xC3\xA9", "_\xC3\xA9t\xC3\xA9"},  // the mark before a letter of two bytes
      {"", ""},
  };
  for (const auto& [caption, label] : cases) EXPECT_EQ(GtkMenuLabel(caption), label) << caption;
}

TEST_F(TrayBackendGtkTest, WithoutANotificationServiceABalloonFailsAtOnceAndIsLogged) {
  // First no session bus at all, then a bus on which no notification service runs.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + base_ + ".no-bus").c_str(), 1);
  backend_ = MakeBackend();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "no bus" : "no service");
    // The second round starts a private bus on which no notification service runs.
    if (round == 1) StartBus();
    // The log is cleared each round so the search finds only this round's error.
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(backend_->ShowBalloon(TrayBalloon{"text", "title", 10000, 1}));
    // The failure must come back in under 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(ReadFile(ProcessSettings().logs.host_log_path).find("[Tray Balloon Error]:"), std::string::npos);
  }
}

// The icon has one balloon: each after the first replaces the notification of the first.
TEST_F(TrayBackendGtkTest, ABalloonIsANotificationAndItsClickReachesTheTray) {
  GRef<GDBusConnection> bus = StartNotificationService();
  ASSERT_TRUE(bus);
  backend_ = MakeBackend();
  struct Case {
    TrayBalloon balloon;
    Notified want;
  };
  // The low bits of the flags choose the icon: 1 information, 2 warning, 3 error, 0 none. An empty
  // title sends the text as the summary with an empty body. Only the first balloon asks for a new
  // notification; each later one replaces id 1, the id the mock gave the first.
  const Case cases[] = {
      {{"the text", "the title", 12000, 2}, {0, "dialog-warning", "the title", "the text", 12000, true}},
      // A summary is needed.
      {{"the text", "", 10000, 0}, {1, "", "the text", "", 10000, true}},
      {{"t", "e", 30000, 3}, {1, "dialog-error", "e", "t", 30000, true}},
      {{"t", "i", 10000, 1}, {1, "dialog-information", "i", "t", 10000, true}},
      // The bits above the icon's (here no sound) leave the icon as it is.
      {{"t", "i", 10000, 0x11}, {1, "dialog-information", "i", "t", 10000, true}},
  };
  for (const Case& c : cases) EXPECT_TRUE(backend_->ShowBalloon(c.balloon));
  const std::vector<Notified> shown = NotifyCalls(bus.get()).shown;
  // One Notify call is recorded for each balloon.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].replaces, cases[i].want.replaces);
    EXPECT_EQ(shown[i].icon, cases[i].want.icon);
    EXPECT_EQ(shown[i].summary, cases[i].want.summary);
    EXPECT_EQ(shown[i].body, cases[i].want.body);
    EXPECT_EQ(shown[i].timeout, cases[i].want.timeout);
    EXPECT_TRUE(shown[i].hasDefault);
  }

  // The user clicks the notification.
  GVariantBuilder signalArgs;
  g_variant_builder_init(&signalArgs, G_VARIANT_TYPE("av"));
  // The notification the balloons share.
  g_variant_builder_add(&signalArgs, "v", g_variant_new_uint32(1));
  g_variant_builder_add(&signalArgs, "v", g_variant_new_string("default"));
  // EmitSignal makes the mock send ActionInvoked as if the user had clicked the notification.
  GVariant* emitted = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.DBus.Mock", "EmitSignal",
      g_variant_new("(sssav)", "org.freedesktop.Notifications", "ActionInvoked", "us",
                    &signalArgs),
      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(emitted, nullptr);
  g_variant_unref(emitted);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The signal reaches the back-end through the main loop, which is pumped until the click is
  // counted or 5 s pass.
  while (events_.balloonClicks == 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  EXPECT_EQ(events_.balloonClicks, 1);
}

// The balloon goes when it is closed and when the icon leaves the system tray; a balloon after
// that is a new notification.
TEST_F(TrayBackendGtkTest, TheBalloonGoesWhenClosedAndWithTheIcon) {
  GRef<GDBusConnection> bus = StartNotificationService();
  ASSERT_TRUE(bus);
  backend_ = MakeBackend();
  backend_->CloseBalloon();  // none on show: nothing to ask
  EXPECT_TRUE(backend_->ShowBalloon(TrayBalloon{"one", "", 10000, 0}));
  // This closes notification 1, so the next balloon no longer replaces it.
  backend_->CloseBalloon();
  // An icon enters the tray with no image.
  EXPECT_TRUE(backend_->Place(nullptr));
  // A new notification, replacing 0, which the mock numbers 2.
  EXPECT_TRUE(backend_->ShowBalloon(TrayBalloon{"two", "", 10000, 0}));
  // Removing the icon also closes its balloon, so the recorded closings are 1 and then 2.
  EXPECT_TRUE(backend_->Remove());
  const DaemonCalls asked = NotifyCalls(bus.get());
  ASSERT_EQ(asked.shown.size(), 2u);
  EXPECT_EQ(asked.shown[1].replaces, 0u);
  EXPECT_EQ(asked.closed, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(TrayBackendGtkTest, TheTimerTicksUntilStopped) {
  backend_ = MakeBackend();
  // A 20 ms interval keeps the wait for two ticks short.
  EXPECT_TRUE(backend_->StartTimer(20));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (events_.ticks < 2 && std::chrono::steady_clock::now() < deadline) {
    // Blocking iterations wait for each tick rather than spinning.
    g_main_context_iteration(nullptr, TRUE);
  }
  EXPECT_GE(events_.ticks, 2);
  backend_->StopTimer();
  const int ticks = events_.ticks;
  // Pending events are drained without blocking; no tick may arrive once the timer is stopped.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(events_.ticks, ticks);
}

}  // namespace
}  // namespace duvo3
