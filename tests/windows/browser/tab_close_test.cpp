// The close protocol of tab-style windows on real browsers: the tabs of one tab window are
// windows of their own, and closing one ends its browser alone, never the tab window or the
// other tabs. The tab window here is a plain window holding the browsers' views in a notebook.
#include "windows/browser/tab_windows.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/browser/browser_process.h"
#include "host/common/app_settings.h"
#include "windows/browser/posted_events.h"
#include "windows/browser/window_views_fixture.h"

#include "host/common/protocol/win_protocol.h"
#include "host/startup/browser_list.h"
#include "windows/browser/win_executor.h"

namespace duvo3 {
namespace {

constexpr int kListenerBrowser = 6;

class TabCloseTest : public WindowViewsTest {
 protected:
  static void SetUpTestSuite() {
    StartEngine("/tmp/duvo3-tab-close-test-XXXXXX");
    InstallWindowOperations();
  }

  void SetUp() override {
    WindowViewsTest::SetUp();
    ProcessSettings().app_name = "tab-close-app";
    BrowserList().clear();
    tabWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(tabWindow_);
    notebook_ = gtk_notebook_new();
    gtk_container_add(GTK_CONTAINER(tabWindow_), notebook_);
  }
  void TearDown() override {
    WindowViewsTest::TearDown();
    gtk_widget_destroy(tabWindow_);
    g_object_unref(tabWindow_);
    BrowserList().clear();
  }

  // A tab of the tab window: a browser whose view is a notebook page.
  std::shared_ptr<Browser> AddTabBrowser() {
    std::shared_ptr<Browser> browser = Browser::Create(BrowserOptions{}, BrowserProcess().client);
    EXPECT_TRUE(browser);
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), browser->widget(), nullptr);
    return browser;
  }

  // The window "main" of the tab style on the first tab, and the second tab made the window
  // "main_<id>" as its page's request makes it.
  void MakeTabs() {
    first_ = AddTabBrowser();
    second_ = AddTabBrowser();
    WindowOptions options;
    options.runtimeStyle = kTabWindowStyle;
    BrowserWinObjects()["main"] =
        std::make_shared<BrowserWinHost>("main", options, first_, tabWindow_);
    AddBrowserEntry(first_->id(), "win", "main", "");
    secondName_ = "main_" + std::to_string(second_->id());
    for (const std::string& name : {std::string("main"), secondName_}) {
      Json::Value record(Json::objectValue);
      record["name"] = name;
      record["runtimeStyle"] = kTabWindowStyle;
      RegistryPut(kRegistryKindWin, record);
    }
    ASSERT_TRUE(CloneWinForTab(MessageSource{second_->id(), second_}, secondName_, "main"));
    DrainEvents();  // the engine's creation steps: the browsers are open
  }

  static bool Held(const std::string& name) {
    return FindWin(name) != nullptr && RegistryGet(kRegistryKindWin, name).isObject();
  }

  GtkWidget* tabWindow_ = nullptr;
  GtkWidget* notebook_ = nullptr;
  std::shared_ptr<Browser> first_;
  std::shared_ptr<Browser> second_;
  std::string secondName_;
};

// The engine's close request of a tab without listeners ends that tab's window: its browser,
// object, record and entry go, its listeners hear of it; the tab window and the other tab stay.
TEST_F(TabCloseTest, ClosingATabEndsItsWindowAlone) {
  MakeTabs();
  PostedEvents events;
  events.Catch();
  Listeners().Set(FindWin(secondName_)->address(), kWinEventClose, kListenerBrowser, 0);
  const int secondId = second_->id();

  EXPECT_TRUE((*client_)->DoClose(second_));
  DrainEvents();
  EXPECT_TRUE(second_->closed());
  EXPECT_FALSE(Held(secondName_));
  EXPECT_EQ(FindBrowserEntry(secondId).browserId, -1);
  EXPECT_EQ(events.TakeEvents(), std::vector<std::string>{kWinEventClose});

  EXPECT_FALSE(first_->closed());
  EXPECT_TRUE(Held("main"));
  EXPECT_EQ(FindWin("main")->window(), tabWindow_);
  EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook_)), 1);
  SetPeerTransport(nullptr);
}

// An "OnWindowClosing" listener holds the tab's closing until its script closes the window;
// then the tab goes as above.
TEST_F(TabCloseTest, AClosingListenerHoldsTheTabUntilItsScriptCloses) {
  MakeTabs();
  PostedEvents events;
  events.Catch();
  Listeners().Set(FindWin("main")->address(), kWinEventWindowClosing, kListenerBrowser, 0);

  EXPECT_TRUE((*client_)->DoClose(first_));
  DrainEvents();
  EXPECT_EQ(events.TakeEvents(), std::vector<std::string>{kWinEventWindowClosing});
  EXPECT_FALSE(first_->closed());
  EXPECT_TRUE(Held("main"));

  WinExecutor executor;
  executor.Execute(MessageSource{kListenerBrowser, nullptr},
                   ObjectMessage::ForWin(kWinCloseMessage, false, "main"));
  DrainEvents();
  EXPECT_TRUE(first_->closed());
  EXPECT_FALSE(Held("main"));
  EXPECT_FALSE(second_->closed());
  EXPECT_TRUE(Held(secondName_));
  EXPECT_EQ(FindWin(secondName_)->window(), tabWindow_);
  SetPeerTransport(nullptr);
}

}  // namespace
}  // namespace duvo3
