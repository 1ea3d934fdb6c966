// A view that was destroyed and let go by its holders is finalized, whatever point of its
// first load it had reached: the host makes and removes views all the time, and a view kept
// alive keeps its memory (and its page) for good.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

class LoadHandler : public QuietHandler {
 public:
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kLoadComplete) ++loads;
  }
  int loads = 0;
};

// Set on a view, it is told when the view is finalized: its data goes only then (a weak
// pointer would be cleared as soon as the view was destroyed, whoever still holds it).
inline constexpr const char* kFinalizedProbe = "duvo3-test-finalized";

enum class Reached { kNothingAsked, kLoadAsked, kLoaded };

TEST(ViewLife, ADestroyedViewLetGoIsFinalized) {
  const std::string folder = StartTestEngine("/tmp/duvo3-view-life-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  const struct Case {
    const char* what;
    Reached reached;
    bool inOverlay;  // placed over another view, as a window's pages are
  } cases[] = {
      {"destroyed before any load", Reached::kNothingAsked, false},
      {"destroyed while its first load starts", Reached::kLoadAsked, false},
      {"destroyed after its page loaded", Reached::kLoaded, false},
      {"placed in an overlay, destroyed while its first load starts", Reached::kLoadAsked, true},
      {"placed in an overlay, destroyed after its page loaded", Reached::kLoaded, true},
  };
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(window);
  for (const Case& c : cases) {
    auto handler = std::make_shared<LoadHandler>();
    std::shared_ptr<Browser> browser = Browser::Create(BrowserOptions{}, handler);
    ASSERT_TRUE(browser) << c.what;
    bool finalized = false;
    g_object_set_data_full(G_OBJECT(browser->view()), kFinalizedProbe, &finalized,
                           [](gpointer flag) { *static_cast<bool*>(flag) = true; });
    if (c.inOverlay) {
      gtk_overlay_add_overlay(GTK_OVERLAY(overlay), browser->widget());
      gtk_widget_show(browser->widget());
    }
    if (c.reached != Reached::kNothingAsked) {
      browser->LoadContent("<html><body>a page</body></html>", "text/html", "about:blank");
    }
    if (c.reached == Reached::kLoaded) {
      EXPECT_TRUE(RunUntil([&] { return handler->loads > 0; }, 120)) << c.what;
    }
    browser->Destroy();
    browser.reset();
    EXPECT_TRUE(RunUntil([&] { return finalized; }, 30)) << c.what << ": never finalized";
    // A view kept past the loop would tell a flag that is gone.
    ASSERT_TRUE(finalized) << c.what;
  }
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace duvo3
