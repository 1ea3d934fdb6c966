// Windows of the tab style in the browser process: a new tab becoming a window of its own with
// the source's listeners, the window messages and popups that open or pin tabs through the tab
// window's commands, and the tab window shared by the tabs. The commands are caught before
// they reach a tab window; events and copies are caught at the process transport.
#include "windows/browser/tab_windows.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows/browser/posted_events.h"

#include "host/browser/listeners.h"
#include "host/common/app_registry.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "host/common/shared_state.h"
#include "host/common/shared_state_fixture.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"
#include "windows/browser/popups.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_events.h"
#include "windows/browser/win_executor.h"
#include "windows/browser/win_host.h"

namespace duvo3 {
namespace {

constexpr int kSender = 43;
constexpr int kTab = 9;

class TabWindowsTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    ProcessSettings().app_name = "tab-windows-app";
    Listeners().Clear();
    BrowserList().clear();
    OpenSharedState(kSender);
    events_.Catch();
    SetTabCommandRunner([this](const std::shared_ptr<Browser>&, BrowserCommand command) {
      commands_.push_back(command);
      // What a new tab finds when it is made.
      urlAtCommand_.push_back(BrowserProcess().pending_tab_url);
      return commandsWork_;
    });
  }
  void TearDown() override {
    SetTabCommandRunner(nullptr);
    SetPeerTransport(nullptr);
    BrowserWinObjects().clear();
    Listeners().Clear();
    BrowserList().clear();
    BrowserProcess().pending_tab_url.clear();
    ClearPopupStash();
    ProcessSettings().app_name = kDefaultAppName;
    SharedStateTest::TearDown();
  }

  // A window of that style without a browser, recorded in the shared state.
  static BrowserWinHost& MakeWin(const std::string& name, int runtimeStyle, GtkWidget* window = nullptr) {
    WindowOptions options;
    options.runtimeStyle = runtimeStyle;
    options.left = 20;
    options.top = 30;
    options.width = 640;
    options.height = 480;
    options.url = "duvo-app://x/index.html";
    auto win = std::make_shared<BrowserWinHost>(name, options, nullptr, window);
    win->clientRect() = Band{0, 0, 640, 480};
    win->normalOptions().left = 11;
    win->normalOptions().width = 500;
    BrowserWinObjects()[name] = win;
    Json::Value record(Json::objectValue);
    record["name"] = name;
    record["runtimeStyle"] = runtimeStyle;
    RegistryPut(kRegistryKindWin, record);
    return *win;
  }

  static void Listen(const std::string& win, const std::string& event, int browserId,
                     std::uint64_t frameId) {
    AddWinListener(*FindWin(win), event, browserId, frameId);
  }

  std::optional<ReplyRule> Run(const std::string& win, const std::string& name,
                               std::vector<Json::Value> items) {
    ObjectMessage message = ObjectMessage::ForWin(name, false, win);
    for (const Json::Value& item : items) message.Add(item);
    return executor_.Execute(MessageSource{kSender, nullptr}, message);
  }

  PostedEvents events_;
  std::vector<BrowserCommand> commands_;
  std::vector<std::string> urlAtCommand_;
  // False: the browser is no tab any more and the commands do nothing.
  bool commandsWork_ = true;
  WinExecutor executor_;
};

// A new tab becomes a window only under a free name, from a held tab-style source; it then
// carries the source's options (its own id and name), geometry and listeners, is listed, and
// each listener's frame hears once, in event order, that its function serves the new window.
TEST_F(TabWindowsTest, CloneWinForTabCopiesTheSourceOrDoesNothing) {
  MakeWin("main", kTabWindowStyle);
  MakeWin("plain", 0);
  MakeWin("main_5", kTabWindowStyle);
  Listen("main", kWinEventTitleChange, 6, 88);
  Listen("main", kWinEventLoadEnd, 7, 0);
  Listen("plain", kWinEventTitleChange, 6, 88);
  Listen("main_5", kWinEventClose, 8, 0);
  struct Case {
    const char* newName;
    const char* sourceName;
    bool made;
  };
  const Case cases[] = {
      {"", "main", false},
      {"main_9", "", false},
      {"main_5", "main", false},      // a window of that name is held already
      {"main_9", "nowhere", false},   // the source is not held here
      {"plain_9", "plain", false},    // a window of the other style has no tabs
      {"main_9", "main", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.newName) + " from " + c.sourceName);
    const std::size_t held = BrowserWinObjects().size();
    EXPECT_EQ(CloneWinForTab(MessageSource{kTab, nullptr}, c.newName, c.sourceName), c.made);
    if (!c.made) {
      EXPECT_EQ(BrowserWinObjects().size(), held);
      EXPECT_EQ(FindBrowserEntry(kTab).browserId, -1);
      EXPECT_TRUE(events_.posted.empty());
      continue;
    }
    std::shared_ptr<BrowserWinHost> source = FindWin("main");
    std::shared_ptr<BrowserWinHost> tab = FindWin("main_9");
    ASSERT_TRUE(tab);
    WindowOptions expected = source->options();
    expected.browserId = kTab;
    expected.name = "main_9";
    EXPECT_EQ(tab->options(), expected);
    EXPECT_TRUE(tab->isTab());
    EXPECT_EQ(tab->clientRect(), source->clientRect());
    EXPECT_EQ(tab->normalOptions(), source->normalOptions());
    const BrowserEntry entry = FindBrowserEntry(kTab);
    EXPECT_EQ(entry.type, "win");
    EXPECT_EQ(entry.name, "main_9");
    EXPECT_EQ(entry.pname, "");
    EXPECT_EQ(Listeners().ObjectEntries(tab->address()),
              Listeners().ObjectEntries(source->address()));

    ASSERT_EQ(events_.posted.size(), 2u);
    const struct {
      const char* event;
      int browserId;
      std::uint64_t frameId;
    } copies[] = {{kWinEventLoadEnd, 7, 0}, {kWinEventTitleChange, 6, 88}};
    for (std::size_t i = 0; i < 2; ++i) {
      const PeerDelivery& delivery = events_.posted[i];
      EXPECT_EQ(delivery.message.name, kWinCopyListenerMessage);
      EXPECT_EQ(delivery.target, PeerProcess::kRenderer);
      EXPECT_EQ(delivery.browserId, copies[i].browserId);
      EXPECT_EQ(delivery.frameId, copies[i].frameId);
      EXPECT_EQ(JsonToText(delivery.message.arguments),
                JsonToText(ParseJsonText(std::string(R"(["win",false,"main","main_9",")") +
                                         copies[i].event + "\"]")));
    }
  }
  // The window that was there keeps its own listeners.
  const ObjectListeners kept = Listeners().ObjectEntries(FindWin("main_5")->address());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, kWinEventClose);
}

// The windows a browser's pages made go together, with the tabs that came from them, their
// records and their listeners; a window another page made, or one nobody asked for, stays.
TEST_F(TabWindowsTest, RemovingTheWindowsABrowserMadeTakesTheirTabsAlong) {
  constexpr int kMaker = 5;
  MakeWin("main", kTabWindowStyle).setMakerBrowserId(kMaker);
  MakeWin("plain", 0).setMakerBrowserId(kMaker);
  MakeWin("other", 0).setMakerBrowserId(6);
  MakeWin("nobodys", kTabWindowStyle);
  ASSERT_TRUE(CloneWinForTab(MessageSource{kTab, nullptr}, "main_9", "main"));
  ASSERT_TRUE(CloneWinForTab(MessageSource{kTab + 1, nullptr}, "nobodys_3", "nobodys"));
  EXPECT_EQ(FindWin("main_9")->makerBrowserId(), kMaker);
  Listen("main", kWinEventClose, 6, 0);
  Listen("other", kWinEventClose, kMaker, 0);

  RemoveWinsMadeBy(kMaker);

  struct Kept {
    const char* name;
    bool kept;
  };
  const Kept windows[] = {{"main", false},  {"main_9", false},  {"plain", false},
                          {"other", true},  {"nobodys", true},  {"nobodys_3", true}};
  for (const Kept& win : windows) {
    EXPECT_EQ(FindWin(win.name) != nullptr, win.kept) << win.name;
    // A tab's window is recorded by its web process, which this test has none of.
    if (std::string(win.name).find('_') == std::string::npos) {
      EXPECT_EQ(RegistryGet(kRegistryKindWin, win.name).isNull(), !win.kept) << win.name;
    }
  }
  EXPECT_FALSE(Listeners().Find(WinObjectAddress("main"), kWinEventClose).exists());
  EXPECT_TRUE(Listeners().Find(WinObjectAddress("other"), kWinEventClose).exists());
}

// The copied table replaces the window's listeners whole: an empty one leaves none and tells
// nobody.
TEST_F(TabWindowsTest, CopyListenerReplacesTheWindowsListeners) {
  BrowserWinHost& win = MakeWin("main_9", kTabWindowStyle);
  Listen("main_9", kWinEventClose, 8, 0);
  win.CopyListener("main", {});
  EXPECT_TRUE(Listeners().ObjectEntries(win.address()).empty());
  EXPECT_TRUE(events_.posted.empty());

  Listen("main_9", kWinEventClose, 8, 0);
  win.CopyListener("main", {{kWinEventTitleChange, Listener{6, 88}}});
  const ObjectListeners now = Listeners().ObjectEntries(win.address());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].first, kWinEventTitleChange);
  EXPECT_EQ(events_.posted.size(), 1u);
}

// "AddTab" and "Pin" command the tab window of a tab-style window only, "AddTab" only with a
// URL, which waits in PendingTabUrl before the tab is made, and not after a tab that could not
// be made.
TEST_F(TabWindowsTest, AddTabAndPinCommandOnlyATabStyleWindow) {
  MakeWin("tabbed", kTabWindowStyle);
  MakeWin("plain", 0);
  struct Case {
    const char* win;
    const char* message;
    const char* url;
    std::vector<BrowserCommand> commands;
    const char* pending;  // PendingTabUrl afterwards
    bool commandWorks = true;
  };
  const Case cases[] = {
      {"tabbed", kWinAddTabMessage, "http://h/a", {BrowserCommand::kNewTab}, "http://h/a"},
      {"tabbed", kWinAddTabMessage, "http://h/a", {BrowserCommand::kNewTab}, "", false},
      {"tabbed", kWinAddTabMessage, "", {}, "earlier"},
      {"plain", kWinAddTabMessage, "http://h/a", {}, "earlier"},
      {"tabbed", kWinPinMessage, nullptr, {BrowserCommand::kPin}, "earlier"},
      {"plain", kWinPinMessage, nullptr, {}, "earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.win) + " " + c.message + " " + (c.url ? c.url : ""));
    commands_.clear();
    urlAtCommand_.clear();
    BrowserProcess().pending_tab_url = "earlier";
    commandsWork_ = c.commandWorks;
    std::vector<Json::Value> items;
    if (c.url != nullptr) items.push_back(c.url);
    EXPECT_EQ(Run(c.win, c.message, items), ReplyRule::kNoReply);
    EXPECT_EQ(commands_, c.commands);
    EXPECT_EQ(BrowserProcess().pending_tab_url, c.pending);
    if (!c.commands.empty() && c.commands[0] == BrowserCommand::kNewTab) {
      EXPECT_EQ(urlAtCommand_[0], c.url) << "the URL waits before the tab is made";
    }
  }
}

// A popup of a window: a listener holds it for its answer whatever the style; without one a
// tab-style window opens the URL as a new tab and cancels the popup, while the engine makes
// the popup of any other window, and of any window when the popup has no URL.
TEST_F(TabWindowsTest, PopupWithoutListenerBecomesATabOfATabStyleWindow) {
  MakeWin("tabbed", kTabWindowStyle);
  MakeWin("plain", 0);
  struct Case {
    const char* win;
    bool listens;
    const char* url;
    bool cancelled;
    bool newTab;
  };
  const Case cases[] = {
      {"tabbed", false, "http://h/pop", true, true},
      {"tabbed", false, "", false, false},
      {"plain", false, "http://h/pop", false, false},
      {"tabbed", true, "http://h/pop", true, false},
      {"plain", true, "http://h/pop", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.win) + (c.listens ? " listening " : " ") + c.url);
    commands_.clear();
    BrowserProcess().pending_tab_url.clear();
    ClearPopupStash();
    Listeners().Clear();
    if (c.listens) Listen(c.win, kWinEventBeforePopup, 6, 88);
    PopupRequest request;
    request.url = c.url;
    EXPECT_EQ(SendWinBeforePopup(*FindWin(c.win), request), c.cancelled);
    EXPECT_EQ(commands_.size(), c.newTab ? 1u : 0u);
    EXPECT_EQ(BrowserProcess().pending_tab_url, c.newTab ? c.url : "");
    EXPECT_EQ(static_cast<bool>(StashedPopup()), c.listens);
    EXPECT_EQ(events_.TakeEvents(),
              c.listens ? std::vector<std::string>{kWinEventBeforePopup}
                        : std::vector<std::string>{});
  }
}

// The tabs of a tab window share it: a tab that goes leaves the window to the others, and the
// tabs let go of the window when it goes.
TEST_F(TabWindowsTest, TabsShareTheTabWindowWithoutOwningIt) {
  gdk_set_allowed_backends("x11");
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  bool destroyed = false;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer flag) {
                     *static_cast<bool*>(flag) = true;
                   }),
                   &destroyed);
  MakeWin("main", kTabWindowStyle, window);
  ASSERT_TRUE(CloneWinForTab(MessageSource{kTab, nullptr}, "main_9", "main"));
  EXPECT_EQ(FindWin("main_9")->window(), window);
  Json::Value record(Json::objectValue);
  record["name"] = "main_9";
  record["runtimeStyle"] = kTabWindowStyle;
  RegistryPut(kRegistryKindWin, record);

  EXPECT_TRUE(RemoveWinObject("main_9"));
  EXPECT_FALSE(FindWin("main_9"));
  EXPECT_TRUE(RegistryGet(kRegistryKindWin, "main_9").isNull());
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(FindWin("main")->window(), window);

  gtk_widget_destroy(window);
  EXPECT_EQ(FindWin("main")->window(), nullptr);
  EXPECT_TRUE(RemoveWinObject("main"));
  EXPECT_FALSE(FindWin("main"));
}

}  // namespace
}  // namespace duvo3
