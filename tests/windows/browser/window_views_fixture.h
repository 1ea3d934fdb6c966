// Windows and pages on the test display for the tests of the browser process's views: the
// engine and the one browser client of the test program, windows whose own view is a plain
// widget, pages made as scripts make them, and where views are drawn.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/json.h>

#include "engine/engine_fixture.h"
#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/common/app_settings.h"
#include "lib/base/text.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

inline constexpr int kFramed = 2;
inline constexpr int kFrameless = 0;

inline void DrainEvents() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Runs the loop until `done` holds or a minute passes.
inline bool RunUntil(const std::function<bool()>& done) {
  // Generous: a web process on a busy two-core machine may take seconds to run a page's script;
  // the wait ends as soon as the effect is there.
  const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  return done();
}

inline Json::Value PageOptionsAt(int left, int top, int width, int height,
                                 const std::string& url = "about:blank") {
  Json::Value options(Json::objectValue);
  options["url"] = url;
  options["left"] = left;
  options["top"] = top;
  options["width"] = width;
  options["height"] = height;
  return options;
}

class WindowViewsTest : public SharedStateTest {
 protected:
  // From the test suite's SetUpTestSuite: the engine with its data in a scratch folder made
  // from `folderTemplate` ("/tmp/NAME-XXXXXX") and the browser client.
  static void StartEngine(const char* folderTemplate) {
    if (folder_ == nullptr) folder_ = new std::string(StartTestEngine(folderTemplate));
    if (client_ == nullptr) client_ = new std::shared_ptr<BrowserClient>(BrowserClient::Create());
  }

  void SetUp() override {
    SharedStateTest::SetUp();
    ASSERT_TRUE(folder_ != nullptr && !folder_->empty());
    Listeners().Clear();
  }
  void TearDown() override {
    // One by one: a native window's end looks the windows up, so the table must stay whole.
    while (!BrowserWinObjects().empty()) RemoveWinObject(BrowserWinObjects().begin()->first);
    Listeners().Clear();
    DrainEvents();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // A shown window of that frame whose own view is a plain widget, recorded and placed as a
  // made window is; without `native` it has no native window at all (nothing holds its pages).
  BrowserWinHost& MakeWin(const std::string& name, int borderStyle, bool native = true) {
    WindowOptions options;
    options.borderStyle = borderStyle;
    options.left = 50;
    options.top = 40;
    options.width = 400;
    options.height = 300;
    options.maxWidth = 900;
    options.maxHeight = 800;
    GtkWidget* window = native ? MakeNativeWindow(options, name, gtk_label_new("")) : nullptr;
    auto win = std::make_shared<BrowserWinHost>(name, options, nullptr, window);
    win->normalOptions() = options;
    BrowserWinObjects()[name] = win;
    Json::Value record(Json::objectValue);
    record["name"] = name;
    RegistryPut(kRegistryKindWin, record);
    if (window == nullptr) return *win;
    PlaceWinBrowser(*win, Band{options.left, options.top, options.width, options.height});
    ShowNativeWindow(window, options);
    RunUntil([&] { return gtk_widget_get_mapped(window); });
    return *win;
  }

  static std::shared_ptr<BrowserPageHost> MakePage(BrowserWinHost& win, const std::string& name,
                                            const Json::Value& options) {
    EXPECT_TRUE(CreatePageObject(win, name, JsonToText(options)));
    return FindPage(win.name(), name);
  }

  // Where the view is drawn, from the outer edge of its top-level window.
  static Band DrawnBand(GtkWidget* view) {
    GtkWidget* top = gtk_widget_get_toplevel(view);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(view, top, 0, 0, &x, &y);
    return Band{x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view)};
  }
  static Band DrawnBand(const BrowserPageHost& page) { return DrawnBand(page.browser()->widget()); }

  // The window's overlay child drawn above the others.
  static GtkWidget* TopmostOverlayChild(const BrowserWinHost& win) {
    GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(win.window()));
    GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
    GtkWidget* last = GTK_WIDGET(g_list_last(children)->data);
    g_list_free(children);
    return last;
  }

  static inline std::string* folder_ = nullptr;
  static inline std::shared_ptr<BrowserClient>* client_ = nullptr;
};

}  // namespace duvo3
