// The tab window on real views: a shown window whose tabs are browsers; a new tab comes after
// its source, selected, told to the host before anything else happens to it; pinned tabs go
// first in the order they were pinned; a tab goes with its view and the window with its last
// tab; the close buttons and the window's own close ask the tabs rather than destroying them;
// the toolbar follows the selected tab.
#include "engine/tab_window.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

TEST(AddressToLoadTest, TypedTextGetsASchemeWhenItNamesNone) {
  const struct {
    const char* typed;
    const char* loaded;
  } cases[] = {
      {"example.com/a?b=c", "http://example.com/a?b=c"},
      {"  https://example.com/x \n", "https://example.com/x"},
      {"localhost:8080/page", "http://localhost:8080/page"},
      {"127.0.0.1:3000", "http://127.0.0.1:3000"},
      {"about:blank", "about:blank"},
      {"file:///tmp/a.html", "file:///tmp/a.html"},
      {"data:text/html,<b>1</b>", "data:text/html,<b>1</b>"},
      {"FTP://Example.com", "FTP://Example.com"},
      {"a b", "http://a b"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(AddressToLoad(row.typed), row.loaded) << '"' << row.typed << '"';
  }
}

// What the handler saw of one new tab when it was told of it.
struct NewTabSeen {
  std::string source;
  std::string tab;
  bool hadParent = true;
  bool created = true;  // OnAfterCreated had already come
  bool sameWindow = false;
};

// Names the tabs "a", "b", ... in the order the host learns of them, and logs what happens.
class TabHandler : public QuietHandler {
 public:
  std::string Name(const std::shared_ptr<Browser>& browser) {
    auto found = names.find(browser->id());
    if (found != names.end()) return found->second;
    return names[browser->id()] = std::string(1, static_cast<char>('a' + names.size()));
  }
  void OnAfterCreated(const std::shared_ptr<Browser>& browser) override {
    log.push_back("created " + Name(browser));
  }
  void OnNewTab(const std::shared_ptr<Browser>& source,
                const std::shared_ptr<Browser>& tab) override {
    log.push_back("new " + Name(source) + " " + Name(tab));
    newTabs.push_back({Name(source), Name(tab), gtk_widget_get_parent(tab->widget()) != nullptr,
                       Logged("created " + Name(tab)),
                       tab->tabWindow() != nullptr && tab->tabWindow() == source->tabWindow()});
    tabs[Name(tab)] = tab;
  }
  bool DoClose(const std::shared_ptr<Browser>& browser) override {
    log.push_back("close? " + Name(browser));
    return takeCloseOver;
  }
  void OnBeforeClose(const std::shared_ptr<Browser>& browser) override {
    log.push_back("closed " + Name(browser));
    // A host tearing its window down as soon as one of its tabs goes.
    if (GtkWidget* window = std::exchange(destroyOnClose, nullptr)) gtk_widget_destroy(window);
  }
  void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool) override {
    loadsEnded[Name(browser)]++;
  }
  void OnEvent(const std::shared_ptr<Browser>& browser, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kTitleChange) titles[Name(browser)] = event.Text();
    if (event.kind == BrowserEventKind::kStatusMessage) statuses[Name(browser)] = event.Text();
  }

  bool Logged(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  std::size_t Position(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) - log.begin();
  }

  std::map<int, std::string> names;
  std::map<std::string, std::shared_ptr<Browser>> tabs;
  std::vector<std::string> log;
  std::vector<NewTabSeen> newTabs;
  std::map<std::string, int> loadsEnded;
  std::map<std::string, std::string> titles;
  std::map<std::string, std::string> statuses;
  bool takeCloseOver = false;
  GtkWidget* destroyOnClose = nullptr;
};

// A tab window of the handler; its first tab is "a".
std::shared_ptr<Browser> OpenTestWindow(const std::shared_ptr<TabHandler>& handler,
                                        const std::optional<TabWindowPlacement>& placement =
                                            std::nullopt) {
  std::shared_ptr<Browser> first = OpenTabWindow(BrowserOptions{}, handler, "Tabs", placement);
  if (first) handler->tabs[handler->Name(first)] = first;
  return first;
}

// The notebook's page of a tab, which holds the tab's view.
GtkWidget* PageOf(const std::shared_ptr<Browser>& tab) { return gtk_widget_get_parent(tab->widget()); }

GtkNotebook* NotebookOf(const std::shared_ptr<Browser>& tab) {
  return GTK_NOTEBOOK(gtk_widget_get_parent(PageOf(tab)));
}

std::shared_ptr<Browser> TabOfPage(GtkWidget* page) {
  GtkWidget* view = GTK_IS_BIN(page) ? gtk_bin_get_child(GTK_BIN(page)) : nullptr;
  return view != nullptr && WEBKIT_IS_WEB_VIEW(view) ? Browser::FromView(WEBKIT_WEB_VIEW(view))
                                                     : nullptr;
}

// The tabs' names in the notebook's order, e.g. "a c b".
std::string Order(TabHandler& handler, GtkNotebook* notebook) {
  std::string order;
  for (int i = 0; i < gtk_notebook_get_n_pages(notebook); ++i) {
    std::shared_ptr<Browser> tab = TabOfPage(gtk_notebook_get_nth_page(notebook, i));
    order += (order.empty() ? "" : " ") + (tab ? handler.Name(tab) : std::string("?"));
  }
  return order;
}

std::string Selected(TabHandler& handler, GtkNotebook* notebook) {
  std::shared_ptr<Browser> tab =
      TabOfPage(gtk_notebook_get_nth_page(notebook, gtk_notebook_get_current_page(notebook)));
  return tab ? handler.Name(tab) : std::string("?");
}

void Select(GtkNotebook* notebook, const std::shared_ptr<Browser>& tab) {
  gtk_notebook_set_current_page(notebook, gtk_notebook_page_num(notebook, PageOf(tab)));
}

GtkWidget* FindNamed(GtkWidget* root, const char* name) {
  if (g_strcmp0(gtk_widget_get_name(root), name) == 0) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  struct Search {
    const char* name;
    GtkWidget* found;
  } search{name, nullptr};
  gtk_container_forall(
      GTK_CONTAINER(root),
      [](GtkWidget* child, gpointer data) {
        auto* search = static_cast<Search*>(data);
        if (search->found == nullptr) search->found = FindNamed(child, search->name);
      },
      &search);
  return search.found;
}

// A widget of the tab's label.
GtkWidget* InLabel(const std::shared_ptr<Browser>& tab, const char* name) {
  return FindNamed(gtk_notebook_get_tab_label(NotebookOf(tab), PageOf(tab)), name);
}

GtkWidget* InWindow(const std::shared_ptr<Browser>& tab, const char* name) {
  return FindNamed(GTK_WIDGET(tab->tabWindow()), name);
}

// A tab window of its first tab "a" on a started engine.
class TabWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = StartTestEngine("/tmp/duvo3-tab-window-test-XXXXXX");
    ASSERT_FALSE(folder_.empty());
    a_ = OpenTestWindow(handler_);
    ASSERT_TRUE(a_);
    notebook_ = NotebookOf(a_);
  }
  // The engine's teardown would wait for its web processes; the test ends here.
  void TearDown() override {
    std::fflush(nullptr);
    _exit(HasFailure() ? 1 : 0);
  }

  // New tabs, each from the selected one, until there are `count`.
  void AddTabs(int count) {
    while (gtk_notebook_get_n_pages(notebook_) < count) {
      handler_->tabs[Selected(*handler_, notebook_)]->RunCommand(BrowserCommand::kNewTab);
    }
  }
  std::string Order() { return duvo3::Order(*handler_, notebook_); }

  std::string folder_;
  std::shared_ptr<TabHandler> handler_ = std::make_shared<TabHandler>();
  std::shared_ptr<Browser> a_;
  GtkNotebook* notebook_ = nullptr;
};

TEST_F(TabWindowTest, NewTabsComeAfterTheirSourceSelectedAndAreToldFirst) {
  GtkWindow* window = a_->tabWindow();
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  EXPECT_TRUE(gtk_widget_is_toplevel(GTK_WIDGET(window)));
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
  EXPECT_STREQ(gtk_window_get_title(window), "Tabs");
  EXPECT_EQ(gtk_widget_get_toplevel(a_->widget()), GTK_WIDGET(window));
  ASSERT_TRUE(GTK_IS_NOTEBOOK(notebook_));
  EXPECT_TRUE(RunUntil([&] { return handler_->Logged("created a"); }, 120));

  // Each step makes one new tab, by the command of its source or by the window's "+" button
  // while the source is selected.
  const struct {
    const char* source;
    bool button;
    const char* order;
  } steps[] = {
      {"a", false, "a b"},
      {"a", false, "a c b"},
      {"b", true, "a c b d"},
      {"c", true, "a c e b d"},
  };
  for (const auto& step : steps) {
    const std::shared_ptr<Browser> source = handler_->tabs[step.source];
    SCOPED_TRACE(std::string("from ") + step.source + (step.button ? " by the button" : ""));
    const std::size_t told = handler_->newTabs.size();
    if (step.button) {
      Select(notebook_, source);
      gtk_button_clicked(GTK_BUTTON(InWindow(source, kTabWindowNewTabName)));
    } else {
      EXPECT_TRUE(source->RunCommand(BrowserCommand::kNewTab));
    }
    ASSERT_EQ(handler_->newTabs.size(), told + 1);
    const NewTabSeen seen = handler_->newTabs.back();
    EXPECT_EQ(seen.source, step.source);
    EXPECT_EQ(Order(), step.order);
    EXPECT_EQ(Selected(*handler_, notebook_), seen.tab);
    // Told before it was placed or created, yet already a tab of the source's window.
    EXPECT_FALSE(seen.hadParent);
    EXPECT_FALSE(seen.created);
    EXPECT_TRUE(seen.sameWindow);
    const std::shared_ptr<Browser> tab = handler_->tabs[seen.tab];
    EXPECT_EQ(tab->tabWindow(), window);
    EXPECT_TRUE(gtk_widget_get_visible(tab->widget()));
    EXPECT_TRUE(RunUntil([&] { return handler_->Logged("created " + seen.tab); }, 120));
    EXPECT_LT(handler_->Position("new " + seen.source + " " + seen.tab),
              handler_->Position("created " + seen.tab));
  }

  // A browser that is no tab has no tab commands, only the find bar.
  std::shared_ptr<Browser> plain = ShowTestBrowser(handler_, 300, 200);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->tabWindow(), nullptr);
  EXPECT_FALSE(plain->RunCommand(BrowserCommand::kNewTab));
  EXPECT_FALSE(plain->RunCommand(BrowserCommand::kPin));
  EXPECT_TRUE(plain->RunCommand(BrowserCommand::kFind));
  EXPECT_TRUE(a_->RunCommand(BrowserCommand::kFind));
  EXPECT_EQ(handler_->newTabs.size(), std::size(steps));
}

// The window asked the window manager to keep it above the others.
bool AskedToStayAbove(GtkWindow* window) {
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(gtk_widget_get_window(GTK_WIDGET(window)),
                        gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 0, 64, FALSE, &type, &format,
                        &length, &data)) {
    return false;
  }
  // Atoms come as GdkAtoms.
  const auto* atoms = reinterpret_cast<const GdkAtom*>(data);
  const GdkAtom above = gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE");
  const bool found = std::find(atoms, atoms + length / sizeof(GdkAtom), above) !=
                     atoms + length / sizeof(GdkAtom);
  g_free(data);
  return found;
}

TEST_F(TabWindowTest, PlacementPlacesTheWindow) {
  const struct {
    const char* what;
    std::optional<TabWindowPlacement> placement;
    int width;
    int height;
  } cases[] = {
      {"no placement", std::nullopt, 1024, 720},
      {"placed above", TabWindowPlacement{40, 50, 500, 400, true}, 500, 400},
      {"placed", TabWindowPlacement{60, 70, 600, 300, false}, 600, 300},
      {"a width alone", TabWindowPlacement{0, 0, 700, 0, false}, 700, 720},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    std::shared_ptr<Browser> tab = OpenTestWindow(handler_, row.placement);
    ASSERT_TRUE(tab);
    GtkWindow* window = tab->tabWindow();
    int width = 0;
    int height = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
          gtk_window_get_size(window, &width, &height);
          return width == row.width && height == row.height;
        },
        120))
        << width << " x " << height;
    EXPECT_EQ(AskedToStayAbove(window), row.placement && row.placement->keepAbove);
    if (!row.placement) continue;
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    EXPECT_EQ(x, row.placement->left);
    EXPECT_EQ(y, row.placement->top);
  }
}

TEST_F(TabWindowTest, PinnedTabsGoFirstInTheOrderTheyWerePinned) {
  AddTabs(4);
  ASSERT_EQ(Order(), "a b c d");

  const struct {
    const char* tab;
    BrowserCommand command;
    const char* order;
  } steps[] = {
      {"c", BrowserCommand::kPin, "c a b d"},
      {"d", BrowserCommand::kPin, "c d a b"},
      {"c", BrowserCommand::kPin, "c d a b"},  // pinning twice changes nothing
      {"d", BrowserCommand::kPin, "c d a b"},
      {"d", BrowserCommand::kNewTab, "c d e a b"},  // a new tab stays behind the pinned ones
      {"c", BrowserCommand::kNewTab, "c d f e a b"},
      {"a", BrowserCommand::kPin, "c d a f e b"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tab);
    EXPECT_TRUE(handler_->tabs[step.tab]->RunCommand(step.command));
    EXPECT_EQ(Order(), step.order);
  }

  // A pinned tab is narrow: a short part of its title and no close button.
  const std::shared_ptr<Browser> b = handler_->tabs["b"];
  const std::shared_ptr<Browser> c = handler_->tabs["c"];
  for (const std::shared_ptr<Browser>& tab : {b, c}) {
    tab->LoadUrl("data:text/html,<title>A long page title</title>");
  }
  ASSERT_TRUE(RunUntil([&] { return handler_->titles["b"] == "A long page title" &&
                                    handler_->titles["c"] == "A long page title"; },
                       120));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(InLabel(b, kTabWindowTitleName))),
               "A long page title");
  EXPECT_TRUE(gtk_widget_get_visible(InLabel(b, kTabWindowCloseTabName)));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(InLabel(c, kTabWindowTitleName))), "A ");
  EXPECT_FALSE(gtk_widget_get_visible(InLabel(c, kTabWindowCloseTabName)));
  // Showing the whole window again (as a host showing its window does) keeps it so.
  gtk_widget_show_all(GTK_WIDGET(c->tabWindow()));
  EXPECT_FALSE(gtk_widget_get_visible(InLabel(c, kTabWindowCloseTabName)));
  EXPECT_LT(gtk_widget_get_allocated_width(gtk_notebook_get_tab_label(notebook_, PageOf(c))),
            gtk_widget_get_allocated_width(gtk_notebook_get_tab_label(notebook_, PageOf(b))));
}

TEST_F(TabWindowTest, TabsGoWithTheirViewsAndTheWindowWithTheLastTab) {
  AddTabs(3);
  ASSERT_EQ(Order(), "a b c");
  GtkWidget* window = GTK_WIDGET(a_->tabWindow());
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));

  const struct {
    const char* tab;
    const char* order;  // left, or "" once the window has gone
  } steps[] = {{"b", "a c"}, {"a", "c"}, {"c", ""}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tab);
    const std::shared_ptr<Browser> tab = handler_->tabs[step.tab];
    tab->Destroy();
    EXPECT_TRUE(handler_->Logged(std::string("closed ") + step.tab));
    EXPECT_EQ(tab->tabWindow(), nullptr);
    EXPECT_FALSE(tab->RunCommand(BrowserCommand::kNewTab));
    if (*step.order != '\0') {
      ASSERT_NE(window, nullptr);
      EXPECT_EQ(Order(), step.order);
      EXPECT_EQ(handler_->tabs[std::string(1, step.order[0])]->tabWindow(), GTK_WINDOW(window));
    } else {
      EXPECT_EQ(window, nullptr);
    }
  }
  EXPECT_FALSE(handler_->Logged("close? a"));
}

TEST_F(TabWindowTest, TheWindowMayBeDestroyedWhileATabCloses) {
  AddTabs(3);
  GtkWidget* window = GTK_WIDGET(a_->tabWindow());
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
  handler_->destroyOnClose = window;
  handler_->tabs["b"]->Destroy();
  EXPECT_EQ(window, nullptr);
  for (const char* name : {"a", "b", "c"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(handler_->Logged(std::string("closed ") + name));
    EXPECT_TRUE(handler_->tabs[name]->closed());
    EXPECT_EQ(handler_->tabs[name]->tabWindow(), nullptr);
  }
}

TEST_F(TabWindowTest, CloseButtonsAndTheWindowAskTheTabs) {
  a_->RunCommand(BrowserCommand::kNewTab);
  const std::shared_ptr<Browser> b = handler_->tabs["b"];
  b->LoadUrl("data:text/html,<title>b</title>");
  ASSERT_TRUE(RunUntil([&] { return handler_->loadsEnded["b"] > 0; }, 120));
  GtkWidget* window = GTK_WIDGET(a_->tabWindow());
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));

  // The host takes the closes over: asked, nothing goes.
  handler_->takeCloseOver = true;
  gtk_button_clicked(GTK_BUTTON(InLabel(b, kTabWindowCloseTabName)));
  EXPECT_TRUE(RunUntil([&] { return handler_->Logged("close? b"); }, 120));
  EXPECT_FALSE(handler_->Logged("close? a"));
  gtk_window_close(GTK_WINDOW(window));
  EXPECT_TRUE(RunUntil([&] { return handler_->Logged("close? a"); }, 120));
  EXPECT_TRUE(RunUntil([&] { return std::count(handler_->log.begin(), handler_->log.end(),
                                               "close? b") == 2; },
                       120));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(gtk_widget_get_visible(window));
  EXPECT_EQ(Order(), "a b");
  EXPECT_FALSE(handler_->Logged("closed a") || handler_->Logged("closed b"));

  // Let go, a tab's close button takes the tab, and the window's close the rest and itself.
  handler_->takeCloseOver = false;
  gtk_button_clicked(GTK_BUTTON(InLabel(b, kTabWindowCloseTabName)));
  EXPECT_TRUE(RunUntil([&] { return handler_->Logged("closed b"); }, 120));
  EXPECT_EQ(Order(), "a");
  gtk_window_close(GTK_WINDOW(window));
  EXPECT_TRUE(RunUntil([&] { return handler_->Logged("closed a"); }, 120));
  EXPECT_TRUE(RunUntil([&] { return window == nullptr; }, 120));
}

TEST_F(TabWindowTest, ToolbarFollowsTheSelectedTab) {
  const std::string one = "file://" + folder_ + "/one.html";
  const std::string two = "file://" + folder_ + "/two.html";
  const std::string three = "file://" + folder_ + "/three.html";
  for (const char* name : {"one", "two", "three"}) {
    std::ofstream(folder_ + "/" + name + ".html") << "<title>" << name << "</title>";
  }
  GtkWidget* back = InWindow(a_, kTabWindowBackName);
  GtkWidget* forward = InWindow(a_, kTabWindowForwardName);
  GtkEntry* address = GTK_ENTRY(InWindow(a_, kTabWindowAddressName));
  ASSERT_TRUE(back && forward && address);
  const auto shows = [&](const std::string& url, bool canGoBack, bool canGoForward) {
    return RunUntil(
        [&] {
          return gtk_entry_get_text(address) == url &&
                 gtk_widget_get_sensitive(back) == canGoBack &&
                 gtk_widget_get_sensitive(forward) == canGoForward;
        },
        120);
  };
  // Each step waits for its load to end: a load started meanwhile would replace it.
  const auto loaded = [&](const char* tab, const std::function<void()>& step) {
    const int before = handler_->loadsEnded[tab];
    step();
    return RunUntil([&] { return handler_->loadsEnded[tab] > before; }, 120);
  };
  EXPECT_TRUE(shows("", false, false));
  ASSERT_TRUE(loaded("a", [&] { a_->LoadUrl(one); }));
  EXPECT_TRUE(shows(one, false, false));
  ASSERT_TRUE(loaded("a", [&] { a_->LoadUrl(two); }));
  EXPECT_TRUE(shows(two, true, false));
  ASSERT_TRUE(loaded("a", [&] { gtk_button_clicked(GTK_BUTTON(back)); }));
  EXPECT_TRUE(shows(one, false, true)) << gtk_entry_get_text(address);

  // A new tab has no history and no address; what is typed there loads in it.
  a_->RunCommand(BrowserCommand::kNewTab);
  const std::shared_ptr<Browser> b = handler_->tabs["b"];
  EXPECT_TRUE(shows("", false, false));
  gtk_entry_set_text(address, three.c_str());
  ASSERT_TRUE(loaded("b", [&] { g_signal_emit_by_name(address, "activate"); }));
  EXPECT_TRUE(RunUntil([&] { return handler_->titles["b"] == "three"; }, 120));
  EXPECT_TRUE(shows(three, false, false));
  EXPECT_EQ(a_->Url(), one);

  // Selecting the other tab shows its address and history again.
  Select(notebook_, a_);
  EXPECT_TRUE(shows(one, false, true));
  ASSERT_TRUE(loaded("a", [&] { gtk_button_clicked(GTK_BUTTON(forward)); }));
  EXPECT_TRUE(shows(two, true, false));
  EXPECT_EQ(b->Url(), three);
}

// Moves the real pointer to the point of the widget (its own coordinates, which may lie
// outside it), as the user's mouse does: the view hears of it from the X server.
void MovePointerTo(GtkWidget* widget, int x, int y) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int inTop = 0;
  int inTopY = 0;
  gtk_widget_translate_coordinates(widget, toplevel, x, y, &inTop, &inTopY);
  int originX = 0;
  int originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(toplevel), &originX, &originY);
  GdkDisplay* display = gtk_widget_get_display(widget);
  gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                  gdk_display_get_default_screen(display), originX + inTop, originY + inTopY);
}

TEST_F(TabWindowTest, StatusBubbleShowsTheLinkUnderThePointer) {
  const std::string page = "file://" + folder_ + "/links.html";
  // The links are narrower than the view: where the pointer leaves the view at their height,
  // the engine's last look at the view's edge finds no link there.
  std::ofstream(folder_ + "/links.html")
      << "<body style='margin:0'>"
         "<a href='https://example.com/first' style='display:block;width:300px;height:100px'>"
         "first</a>"
         "<a href='https://example.com/second?q=1' style='display:block;width:300px;height:100px'>"
         "second</a>"
         "</body>";
  a_->LoadUrl(page);
  ASSERT_TRUE(RunUntil([&] { return handler_->loadsEnded["a"] > 0; }, 120));
  GtkWidget* content = PageOf(a_);
  GtkWidget* bubble = FindNamed(content, kTabWindowStatusName);
  ASSERT_TRUE(GTK_IS_LABEL(bubble));
  EXPECT_FALSE(gtk_widget_get_visible(bubble));

  // Where the pointer goes in the view, and the address the bubble then shows ("" for none,
  // the bubble hidden). The last row leaves the window from a link.
  const struct {
    const char* what;
    int x;
    int y;
    const char* shown;
  } steps[] = {
      {"on the first link", 40, 50, "https://example.com/first"},
      {"below the links", 40, 300, ""},
      {"on the second link", 40, 150, "https://example.com/second?q=1"},
      {"from one link to the other", 40, 60, "https://example.com/first"},
      {"out of the window (1024 wide)", 1500, 60, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    MovePointerTo(a_->widget(), step.x, step.y);
    const bool shown = *step.shown != '\0';
    EXPECT_TRUE(RunUntil(
        [&] {
          return gtk_widget_get_visible(bubble) == shown &&
                 (!shown || g_strcmp0(gtk_label_get_text(GTK_LABEL(bubble)), step.shown) == 0);
        },
        120))
        << "shows '" << gtk_label_get_text(GTK_LABEL(bubble)) << "', "
        << (gtk_widget_get_visible(bubble) ? "visible" : "hidden");
    // The handler is told the same status.
    EXPECT_EQ(handler_->statuses["a"], step.shown);
    if (!shown) continue;
    // In the bottom left corner of the tab's content, over the view, once laid out.
    int x = -1;
    int y = -1;
    const auto inCorner = [&] {
      gtk_widget_translate_coordinates(bubble, content, 0, 0, &x, &y);
      return gtk_widget_get_mapped(bubble) && x == 0 &&
             y + gtk_widget_get_allocated_height(bubble) ==
                 gtk_widget_get_allocated_height(content);
    };
    EXPECT_TRUE(RunUntil(inCorner, 120))
        << "at " << x << ", " << y << " (" << gtk_widget_get_allocated_width(bubble) << " x "
        << gtk_widget_get_allocated_height(bubble) << ") in "
        << gtk_widget_get_allocated_width(content) << " x "
        << gtk_widget_get_allocated_height(content);
    EXPECT_LT(gtk_widget_get_allocated_width(bubble), gtk_widget_get_allocated_width(content));
  }

  // Each tab has its own bubble: a new tab shows none of its source's link.
  MovePointerTo(a_->widget(), 40, 50);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_visible(bubble); }, 120));
  a_->RunCommand(BrowserCommand::kNewTab);
  GtkWidget* other = FindNamed(PageOf(handler_->tabs["b"]), kTabWindowStatusName);
  ASSERT_TRUE(GTK_IS_LABEL(other));
  EXPECT_NE(other, bubble);
  EXPECT_FALSE(gtk_widget_get_visible(other));
}

}  // namespace
}  // namespace duvo3
