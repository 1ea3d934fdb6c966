// What a user does in a view reaches the browser's handler: key presses and releases (the
// handler deciding whether the page gets them), the context menu with what was clicked, and
// the keyboard focus.
#include <gtk/gtk.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

class InputRecorder : public QuietHandler {
 public:
  // Returning true tells the view that the handler consumed the key, which stops the page's own
  // handling. The cases set `consumed` to 0 for keys the handler passes on, so only the one keysym
  // a case names is consumed.
  bool OnPreKeyEvent(const std::shared_ptr<Browser>&, const KeyEvent& event) override {
    keys.push_back(event);
    return event.keysym == consumed;
  }
  void OnBeforeContextMenu(const std::shared_ptr<Browser>&, WebKitContextMenu* menu,
                           unsigned hitContext) override {
    contexts.push_back(hitContext);
    // The handler's change is what is shown.
    webkit_context_menu_remove_all(menu);
  }
  // Counts focus gains, so the test can expect exactly one after sending a single focus-in event.
  void OnGotFocus(const std::shared_ptr<Browser>&) override { ++focused; }

  // The keysym this handler consumes; the loop resets it before each case.
  unsigned consumed = 0;
  std::vector<KeyEvent> keys;
  std::vector<unsigned> contexts;
  int focused = 0;
};

// Builds a key event on the widget's own window. The window is referenced because gdk_event_free
// drops that reference, and the default seat's keyboard is set as the event's device.
GdkEvent* KeyEventFor(GtkWidget* widget, GdkEventType type, guint keyval) {
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.keyval = keyval;
  event->key.send_event = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                  gdk_display_get_default())));
  return event;
}

TEST(InputSignalsTest, KeysMenuAndFocusReachTheHandler) {
  ASSERT_FALSE(StartTestEngine("/tmp/duvo3-input-test-XXXXXX").empty());
  auto handler = std::make_shared<InputRecorder>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 400, 300);
  ASSERT_TRUE(browser);
  GtkWidget* view = browser->widget();

  // One key event and what the handler and the view should make of it.
  struct Case {
    const char* what;
    GdkEventType type;
    guint keyval;
    unsigned consumed;
    // Differs from `keyval` where the handler is given another form: an upper-case X arrives as a
    // lower-case x.
    unsigned keysym;  // as the handler sees it
    bool keyDown;
    // Checked only when true; when false the view's own result is not asserted, since the view may
    // handle the key itself.
    bool stopped;  // the view's own handling never ran
  };
  const Case cases[] = {
      {"press passed on", GDK_KEY_PRESS, GDK_KEY_F4, 0, GDK_KEY_F4, true, false},
      {"press consumed", GDK_KEY_PRESS, GDK_KEY_F12, GDK_KEY_F12, GDK_KEY_F12, true, true},
      {"release", GDK_KEY_RELEASE, GDK_KEY_F12, 0, GDK_KEY_F12, false, false},
      {"upper-case letter comes lower-case", GDK_KEY_PRESS, GDK_KEY_X, 0, GDK_KEY_x, true, false},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that exactly one recorded event is expected per dispatch.
    handler->keys.clear();
    handler->consumed = c.consumed;
    GdkEvent* event = KeyEventFor(view, c.type, c.keyval);
    // gtk_widget_event dispatches synchronously, so the handler has recorded the key by the time
    // it returns.
    const gboolean stopped = gtk_widget_event(view, event);
    gdk_event_free(event);
    ASSERT_EQ(handler->keys.size(), 1u) << c.what;
    EXPECT_EQ(handler->keys[0].keysym, c.keysym) << c.what;
    EXPECT_EQ(handler->keys[0].keyDown, c.keyDown) << c.what;
    EXPECT_FALSE(handler->keys[0].inEditable) << c.what;
    if (c.stopped) {
      EXPECT_TRUE(stopped) << c.what;
    }
  }

  // Two hit-test flags together, so the test can check that the handler receives the combined
  // value unchanged.
  const unsigned context =
      WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT | WEBKIT_HIT_TEST_RESULT_CONTEXT_LINK;
  GObject* hit = G_OBJECT(g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", context,
                                       "link-uri", "https://example.com/", nullptr));
  WebKitContextMenu* menu = webkit_context_menu_new();
  webkit_context_menu_append(
      menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_COPY));
  GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
  gboolean suppressed = TRUE;
  // Emits the view's context-menu signal directly with a hand-made menu, event and hit result. The
  // handler is expected to receive the hit result's context.
  g_signal_emit_by_name(view, "context-menu", menu, click, hit, &suppressed);
  gdk_event_free(click);
  EXPECT_EQ(handler->contexts, std::vector<unsigned>{context});
  EXPECT_EQ(webkit_context_menu_get_n_items(menu), 0u);
  g_object_unref(menu);
  g_object_unref(hit);

  GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
  focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  focus->focus_change.in = TRUE;
  // Delivers the focus-in event to the view as a real focus change would.
  gtk_widget_send_focus_change(view, focus);
  gdk_event_free(focus);
  EXPECT_EQ(handler->focused, 1);

  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  // _exit skips destructors and does not flush stdio, which is why the buffers are flushed first.
  // The exit code carries whether any expectation failed.
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
