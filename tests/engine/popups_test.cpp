// A page's window.open on real views: the host is asked first and may cancel (the page gets
// null); a popup let go is a real window of the opener's, made known to the host before its
// page has it (a popup the host drops there is none for the page either), and shown in a
// window of its own at the features' size unless the host placed it; the popup's
// window.close() and closing its window end it.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// What the handler saw of one popup when the engine made it.
struct MadePopup {
  std::shared_ptr<Browser> popup;
  PopupRequest request;
  bool isPopup = false;
  bool hadParent = false;
  bool createdBefore = false;  // OnAfterCreated had already come
};

class PopupHandler : public QuietHandler {
 public:
  void OnAfterCreated(const std::shared_ptr<Browser>& browser) override {
    created.push_back(browser->id());
  }
  bool DoClose(const std::shared_ptr<Browser>& browser) override {
    closeRequests.push_back(browser->id());
    return false;
  }
  void OnBeforeClose(const std::shared_ptr<Browser>& browser) override {
    closed.push_back(browser->id());
  }
  void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kTitleChange) titles[browser->id()] = event.Text();
    if (event.kind == BrowserEventKind::kBeforePopup) {
      asked.push_back(event.Get<PopupRequest>());
      event.taken = Contains(event.Get<PopupRequest>().url, "cancelled");
    }
  }
  // The host's account of the features (its web extension's, in the host).
  void FillPopupFeatures(const std::shared_ptr<Browser>&, PopupRequest& request) override {
    if (Contains(request.url, "sized")) {
      request.x = 30;
      request.y = 40;
      request.width = 320;
      request.height = 240;
    } else if (Contains(request.url, "narrow")) {
      request.width = 333;
    }
  }
  void OnPopupCreated(const std::shared_ptr<Browser>&, const std::shared_ptr<Browser>& popup,
                      const PopupRequest& request) override {
    MadePopup made{popup, request, popup->isPopup(), gtk_widget_get_parent(popup->widget()) != nullptr,
                   std::find(created.begin(), created.end(), popup->id()) != created.end()};
    made_.push_back(made);
    // A popup the host lets go at once is no popup for the page.
    if (Contains(request.url, "dropped")) popup->Destroy();
    // A popup the host places stays where it was put.
    if (Contains(request.url, "placed")) {
      container = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_container_add(GTK_CONTAINER(container), popup->widget());
      gtk_widget_show_all(container);
    }
  }

  const MadePopup* Made(const char* part) const {
    for (const MadePopup& made : made_) {
      if (Contains(made.request.url, part)) return &made;
    }
    return nullptr;
  }

  std::vector<int> created;
  std::vector<int> closeRequests;
  std::vector<int> closed;
  std::map<int, std::string> titles;
  std::vector<PopupRequest> asked;
  std::vector<MadePopup> made_;
  GtkWidget* container = nullptr;
};

bool Has(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The size of the popup's view once its window has been laid out.
bool ShownAt(const std::shared_ptr<Browser>& popup, int width, int height) {
  return gtk_widget_get_mapped(popup->widget()) &&
         gtk_widget_get_allocated_width(popup->widget()) == width &&
         gtk_widget_get_allocated_height(popup->widget()) == height;
}

TEST(PopupsTest, WindowOpenAsksMakesAndShowsPopups) {
  const std::string folder = StartTestEngine("/tmp/duvo3-popups-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  std::ofstream(folder + "/closing.html") << "<script>window.close();</script>";
  std::ofstream(folder + "/page.html")
      << "<script>"
         "window.onload = function () {"
         "  var results = [];"
         "  results.push(window.open('cancelled.html', '', 'width=200,height=100') === null);"
         "  var plain = window.open('about:blank#plain');"
         "  plain.document.title = 'written by the opener';"
         "  var sized = window.open('about:blank#sized', 'sized', "
         "                          'left=30,top=40,width=320,height=240');"
         "  results.push(sized !== null && sized.opener === window);"
         "  results.push(window.open('about:blank#dropped', '', 'width=10') === null);"
         "  window.open('about:blank#narrow', '', 'width=333');"
         "  window.open('about:blank#placed', '', 'width=320,height=240');"
         "  window.open('closing.html', '', 'width=300,height=200');"
         "  document.title = 'done ' + results.join(' ');"
         "};"
         "</script>";
  auto handler = std::make_shared<PopupHandler>();
  std::shared_ptr<Browser> opener = ShowTestBrowser(handler, 400, 300);
  ASSERT_TRUE(opener);
  opener->LoadUrl("file://" + folder + "/page.html");

  ASSERT_TRUE(RunUntil([&] { return Contains(handler->titles[opener->id()], "done"); }, 120))
      << handler->asked.size() << " popups asked for";
  // The cancelled popup gave the page null; the others are windows of the opener's.
  EXPECT_EQ(handler->titles[opener->id()], "done true true true");
  ASSERT_EQ(handler->asked.size(), 7u);
  for (const PopupRequest& request : handler->asked) {
    EXPECT_EQ(request.disposition, kDispositionNewPopup) << request.url;
  }
  EXPECT_EQ(handler->Made("cancelled"), nullptr);
  ASSERT_EQ(handler->made_.size(), 6u);
  // Each popup was told to the host before its page had it: a popup, in no container, its
  // creation still to come.
  for (const MadePopup& made : handler->made_) {
    SCOPED_TRACE(made.request.url);
    EXPECT_TRUE(made.isPopup);
    EXPECT_FALSE(made.hadParent);
    EXPECT_FALSE(made.createdBefore);
  }
  EXPECT_FALSE(opener->isPopup());
  // The host's account of the features is in the request it is asked with and told of.
  EXPECT_EQ(handler->asked[2].width, 320);
  EXPECT_EQ(handler->Made("sized")->request.height, 240);
  EXPECT_FALSE(handler->Made("plain")->request.width);

  const std::shared_ptr<Browser> plain = handler->Made("plain")->popup;
  const std::shared_ptr<Browser> sized = handler->Made("sized")->popup;
  const std::shared_ptr<Browser> narrow = handler->Made("narrow")->popup;
  const std::shared_ptr<Browser> placed = handler->Made("placed")->popup;
  const std::shared_ptr<Browser> closing = handler->Made("closing")->popup;
  const std::shared_ptr<Browser> dropped = handler->Made("dropped")->popup;
  EXPECT_TRUE(dropped->closed());
  EXPECT_TRUE(Has(handler->closed, dropped->id()));
  // Shown in windows of their own at the request's size, 800 x 600 where it tells none.
  struct Shown {
    const char* what;
    std::shared_ptr<Browser> popup;
    int width;
    int height;
  };
  const Shown shown[] = {
      {"no features", plain, 800, 600},
      {"the features' size", sized, 320, 240},
      {"a width alone", narrow, 333, 600},
  };
  for (const Shown& expected : shown) {
    SCOPED_TRACE(expected.what);
    EXPECT_TRUE(RunUntil([&] { return ShownAt(expected.popup, expected.width, expected.height); },
                         120))
        << gtk_widget_get_allocated_width(expected.popup->widget()) << " x "
        << gtk_widget_get_allocated_height(expected.popup->widget());
    GtkWidget* top = gtk_widget_get_toplevel(expected.popup->widget());
    ASSERT_TRUE(GTK_IS_WINDOW(top));
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(top)), expected.popup->widget());
    EXPECT_TRUE(Has(handler->created, expected.popup->id()));
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(gtk_widget_get_toplevel(sized->widget())), &x, &y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  // The opener wrote into its popup's document.
  EXPECT_TRUE(RunUntil([&] { return handler->titles[plain->id()] == "written by the opener"; }, 120));
  // The popup the host placed is where the host put it.
  EXPECT_TRUE(RunUntil([&] { return Has(handler->created, placed->id()); }, 120));
  EXPECT_EQ(gtk_widget_get_toplevel(placed->widget()), handler->container);

  // The popup's own window.close() ends it and its window.
  EXPECT_TRUE(RunUntil([&] { return Has(handler->closed, closing->id()); }, 120));
  EXPECT_TRUE(closing->closed());
  EXPECT_EQ(Browser::FromId(closing->id()), nullptr);

  // Closing a popup's window asks the browser, which then goes with its window.
  GtkWidget* sizedWindow = gtk_widget_get_toplevel(sized->widget());
  g_object_add_weak_pointer(G_OBJECT(sizedWindow), reinterpret_cast<gpointer*>(&sizedWindow));
  gtk_window_close(GTK_WINDOW(sizedWindow));
  EXPECT_TRUE(RunUntil([&] { return Has(handler->closed, sized->id()); }, 120));
  EXPECT_TRUE(Has(handler->closeRequests, sized->id()));
  EXPECT_TRUE(RunUntil([&] { return sizedWindow == nullptr; }, 120));
  EXPECT_FALSE(Has(handler->closed, opener->id()));

  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
