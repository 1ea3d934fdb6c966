#include "engine/tab_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"

namespace duvo3 {

namespace {

inline constexpr int kDefaultWidth = 1024;
inline constexpr int kDefaultHeight = 720;
// An unpinned tab's title is cut with an ellipsis beyond this; a pinned tab shows only the
// first characters of its title.
inline constexpr int kTitleChars = 24;
inline constexpr long kPinnedTitleChars = 2;

// A button of the window's own: what it runs on the selected tab, and when it can.
struct TabWindowButton {
  const char* name;
  const char* icon;
  const char* tooltip;
  void (*run)(Browser& selected);
  bool (*enabled)(const Browser& selected);
};

bool Always(const Browser&) { return true; }

const TabWindowButton kToolbarButtons[] = {
    {kTabWindowBackName, "go-previous-symbolic", "Back", [](Browser& tab) { tab.GoBack(); },
     [](const Browser& tab) { return tab.CanGoBack(); }},
    {kTabWindowForwardName, "go-next-symbolic", "Forward", [](Browser& tab) { tab.GoForward(); },
     [](const Browser& tab) { return tab.CanGoForward(); }},
    {kTabWindowReloadName, "view-refresh-symbolic", "Reload", [](Browser& tab) { tab.Reload(); },
     Always},
};

const TabWindowButton kNewTabButton = {
    kTabWindowNewTabName, "list-add-symbolic", "New tab",
    [](Browser& tab) { tab.RunCommand(BrowserCommand::kNewTab); }, Always};

inline constexpr const char* kButtonRowKey = "duvo3-tab-window-button";

GtkWidget* IconButton(const char* name, const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_name(button, name);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  return button;
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The status bubble's look: a small framed label, as a tooltip is, over the page.
inline constexpr const char* kStatusBubbleStyle =
    "label { background-color: @theme_base_color; color: @theme_text_color;"
    " border: 1px solid @borders; border-radius: 0 3px 0 0; padding: 1px 6px; }";

// A bubble over its tab's view in the bottom left corner, hidden until there is a link; the
// pointer passes through it to the view, so it never takes the link's hover away itself. A
// long address is cut in its middle, where it says least.
GtkWidget* StatusBubble(GtkOverlay* content) {
  GtkWidget* bubble = gtk_label_new(nullptr);
  gtk_widget_set_name(bubble, kTabWindowStatusName);
  gtk_widget_set_halign(bubble, GTK_ALIGN_START);
  gtk_widget_set_valign(bubble, GTK_ALIGN_END);
  gtk_label_set_ellipsize(GTK_LABEL(bubble), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_single_line_mode(GTK_LABEL(bubble), TRUE);
  static GtkCssProvider* style = [] {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStatusBubbleStyle, -1, nullptr);
    return provider;
  }();
  gtk_style_context_add_provider(gtk_widget_get_style_context(bubble), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Showing the whole window (as a host showing its window does) leaves it as it is.
  gtk_widget_set_no_show_all(bubble, TRUE);
  gtk_overlay_add_overlay(content, bubble);
  gtk_overlay_set_overlay_pass_through(content, bubble, TRUE);
  return bubble;
}

}  // namespace

std::string AddressToLoad(const std::string& typed) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  const auto first = std::find_if_not(typed.begin(), typed.end(), blank);
  const auto last = std::find_if_not(typed.rbegin(), typed.rend(), blank).base();
  if (first >= last) return {};
  const std::string address(first, last);
  const char* scheme = g_uri_peek_scheme(address.c_str());
  // "localhost:8080" reads as the scheme "localhost" to a URI parser; a user means a host.
  const bool named = scheme != nullptr && !std::isdigit(static_cast<unsigned char>(
                                              address[std::strlen(scheme) + 1]));
  return named ? address : "http://" + address;
}

// One tab window: its widgets and its tabs. Its top-level window owns it: it lives until the
// window is destroyed, which the last tab's going brings about.
class TabWindow : public std::enable_shared_from_this<TabWindow> {
 public:
  explicit TabWindow(const BrowserOptions& options) : options_(options) {}
  // Tabs still here are views going with the window, possibly in the middle of their own
  // destruction (a host may destroy the window while it is told a tab closes).
  ~TabWindow() {
    for (const std::unique_ptr<Tab>& tab : tabs_) Disconnect(*tab);
  }
  TabWindow(const TabWindow&) = delete;
  TabWindow& operator=(const TabWindow&) = delete;

  // Builds the window around `first`, its first tab, and shows it.
  void Open(const std::shared_ptr<Browser>& first, const std::string& title,
            const std::optional<TabWindowPlacement>& placement);
  GtkWindow* window() const { return window_; }
  bool NewTab(const std::shared_ptr<Browser>& source);
  bool Pin(const Browser& tab);
  // The tab's bubble shows `text`; none while it is empty.
  void ShowStatus(const Browser& tab, const std::string& text) const;

 private:
  struct Tab {
    TabWindow* owner;
    std::weak_ptr<Browser> browser;
    WebKitWebView* view;
    // The notebook's page: an overlay with the view, over which the pages of the tab's window
    // are placed.
    GtkWidget* content;
    GtkWidget* status;
    GtkWidget* title;
    GtkWidget* close;
    bool pinned = false;
  };

  void Adopt(const std::shared_ptr<Browser>& browser, int position);
  Tab* Find(const WebKitWebView* view) const;
  Tab* Selected() const;
  int PinnedCount() const;
  void ShowLabel(const Tab& tab) const;
  // The toolbar shows what the selected tab is: its address and its history.
  void ShowSelected() const;
  static void Disconnect(Tab& tab);
  void Remove(Tab* tab);
  GtkWidget* Button(const TabWindowButton& button);

  static void OnButton(GtkButton* button, gpointer self);
  static void OnAddressActivate(GtkEntry* entry, gpointer self);
  static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static void OnWindowDestroy(GtkWidget*, gpointer self);
  static void OnViewChanged(GObject*, GParamSpec*, gpointer tab);
  static void OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                               gpointer tab);
  static void OnCloseTab(GtkButton*, gpointer tab);
  static void OnViewDestroy(GtkWidget*, gpointer tab);

  BrowserOptions options_;
  GtkWindow* window_ = nullptr;
  GtkNotebook* notebook_ = nullptr;
  GtkEntry* address_ = nullptr;
  std::vector<GtkWidget*> toolbar_;
  std::vector<std::unique_ptr<Tab>> tabs_;
};

GtkWidget* TabWindow::Button(const TabWindowButton& row) {
  GtkWidget* button = IconButton(row.name, row.icon, row.tooltip);
  g_object_set_data(G_OBJECT(button), kButtonRowKey, const_cast<TabWindowButton*>(&row));
  g_signal_connect(button, "clicked", G_CALLBACK(OnButton), this);
  return button;
}

void TabWindow::Open(const std::shared_ptr<Browser>& first, const std::string& title,
                     const std::optional<TabWindowPlacement>& placement) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, ShownText(title, kShownTitleBytes).c_str());
  const auto size = [](int value, int fallback) { return value > 0 ? value : fallback; };
  gtk_window_set_default_size(window_, size(placement ? placement->width : 0, kDefaultWidth),
                              size(placement ? placement->height : 0, kDefaultHeight));
  if (placement) {
    gtk_window_move(window_, placement->left, placement->top);
    gtk_window_set_keep_above(window_, placement->keepAbove);
  }

  GtkWidget* toolbar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  for (const TabWindowButton& row : kToolbarButtons) {
    toolbar_.push_back(Button(row));
    gtk_box_pack_start(GTK_BOX(toolbar), toolbar_.back(), FALSE, FALSE, 0);
  }
  address_ = GTK_ENTRY(gtk_entry_new());
  gtk_widget_set_name(GTK_WIDGET(address_), kTabWindowAddressName);
  gtk_entry_set_input_purpose(address_, GTK_INPUT_PURPOSE_URL);
  g_signal_connect(address_, "activate", G_CALLBACK(OnAddressActivate), this);
  gtk_box_pack_start(GTK_BOX(toolbar), GTK_WIDGET(address_), TRUE, TRUE, 0);

  notebook_ = GTK_NOTEBOOK(gtk_notebook_new());
  gtk_notebook_set_scrollable(notebook_, TRUE);
  gtk_notebook_set_show_border(notebook_, FALSE);
  GtkWidget* newTab = Button(kNewTabButton);
  gtk_widget_show(newTab);
  gtk_notebook_set_action_widget(notebook_, newTab, GTK_PACK_END);
  // After the notebook's own handler, when the new page is the current one.
  g_signal_connect_after(notebook_, "switch-page", G_CALLBACK(OnSwitchPage), this);

  GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(layout), toolbar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(layout), GTK_WIDGET(notebook_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), layout);

  // Closing the window is a close request of each tab, which the host or a page may refuse.
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDeleteEvent), this);
  // The window's handlers are dropped once it is destroyed, and the window's hold with them.
  g_signal_connect_data(
      window_, "destroy", G_CALLBACK(OnWindowDestroy),
      new std::shared_ptr<TabWindow>(shared_from_this()),
      [](gpointer held, GClosure*) { delete static_cast<std::shared_ptr<TabWindow>*>(held); },
      G_CONNECT_DEFAULT);

  Adopt(first, 0);
  gtk_widget_show_all(GTK_WIDGET(window_));
  ShowSelected();
}

void TabWindow::Adopt(const std::shared_ptr<Browser>& browser, int position) {
  browser->tabWindow_ = weak_from_this();
  auto owned = std::make_unique<Tab>(
      Tab{this, browser, browser->view(), nullptr, nullptr, nullptr, nullptr});
  Tab* tab = owned.get();
  tabs_.push_back(std::move(owned));

  tab->title = gtk_label_new(nullptr);
  gtk_widget_set_name(tab->title, kTabWindowTitleName);
  tab->close = IconButton(kTabWindowCloseTabName, "window-close-symbolic", "Close tab");
  g_signal_connect(tab->close, "clicked", G_CALLBACK(OnCloseTab), tab);
  GtkWidget* label = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_box_pack_start(GTK_BOX(label), tab->title, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(label), tab->close, FALSE, FALSE, 0);
  gtk_widget_show_all(label);
  // A pinned tab's hidden close button stays hidden whoever shows the whole window again.
  gtk_widget_set_no_show_all(tab->close, TRUE);
  ShowLabel(*tab);

  g_signal_connect(tab->view, "notify::title", G_CALLBACK(OnViewChanged), tab);
  g_signal_connect(tab->view, "notify::uri", G_CALLBACK(OnViewChanged), tab);
  g_signal_connect(webkit_web_view_get_back_forward_list(tab->view), "changed",
                   G_CALLBACK(OnHistoryChanged), tab);
  g_signal_connect(tab->view, "destroy", G_CALLBACK(OnViewDestroy), tab);

  tab->content = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(tab->content), browser->widget());
  tab->status = StatusBubble(GTK_OVERLAY(tab->content));
  gtk_widget_show(browser->widget());
  gtk_widget_show(tab->content);
  ShowStatus(*browser, browser->statusText_);
  gtk_notebook_insert_page(notebook_, tab->content, label, position);
  gtk_notebook_set_current_page(notebook_, gtk_notebook_page_num(notebook_, tab->content));
}

TabWindow::Tab* TabWindow::Find(const WebKitWebView* view) const {
  for (const std::unique_ptr<Tab>& tab : tabs_) {
    if (tab->view == view) return tab.get();
  }
  return nullptr;
}

TabWindow::Tab* TabWindow::Selected() const {
  GtkWidget* page = gtk_notebook_get_nth_page(notebook_, gtk_notebook_get_current_page(notebook_));
  for (const std::unique_ptr<Tab>& tab : tabs_) {
    if (tab->content == page) return tab.get();
  }
  return nullptr;
}

int TabWindow::PinnedCount() const {
  return static_cast<int>(std::count_if(tabs_.begin(), tabs_.end(),
                                        [](const std::unique_ptr<Tab>& tab) { return tab->pinned; }));
}

void TabWindow::ShowLabel(const Tab& tab) const {
  std::string title = ShownText(Text(webkit_web_view_get_title(tab.view)), kShownTitleBytes);
  if (title.empty()) title = ShownText(Text(webkit_web_view_get_uri(tab.view)), kShownTitleBytes);
  gtk_widget_set_tooltip_text(tab.title, title.c_str());
  GtkLabel* label = GTK_LABEL(tab.title);
  if (tab.pinned) {
    GCharPtr part(g_utf8_substring(title.c_str(), 0,
                                   std::min(kPinnedTitleChars, g_utf8_strlen(title.c_str(), -1))));
    gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_NONE);
    gtk_label_set_width_chars(label, -1);
    gtk_label_set_text(label, part.get());
    return;
  }
  gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
  gtk_label_set_width_chars(label, kTitleChars);
  gtk_label_set_max_width_chars(label, kTitleChars);
  gtk_label_set_text(label, title.c_str());
}

void TabWindow::ShowSelected() const {
  const Tab* tab = Selected();
  std::shared_ptr<Browser> browser = tab != nullptr ? tab->browser.lock() : nullptr;
  const bool live = browser && !browser->closed();
  gtk_entry_set_text(address_, live ? browser->Url().c_str() : "");
  for (GtkWidget* button : toolbar_) {
    const auto* row =
        static_cast<const TabWindowButton*>(g_object_get_data(G_OBJECT(button), kButtonRowKey));
    gtk_widget_set_sensitive(button, live && row->enabled(*browser));
  }
}

void TabWindow::Disconnect(Tab& tab) {
  g_signal_handlers_disconnect_by_data(tab.view, &tab);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(tab.view), &tab);
}

void TabWindow::Remove(Tab* tab) {
  Disconnect(*tab);
  // The view has left its overlay already; the tab's page goes with it (and the pages of its
  // window placed there).
  GtkWidget* content = tab->content;
  tabs_.erase(std::find_if(tabs_.begin(), tabs_.end(),
                           [&](const std::unique_ptr<Tab>& held) { return held.get() == tab; }));
  if (window_ == nullptr) return;
  // The window goes with its last tab.
  if (tabs_.empty()) {
    gtk_widget_destroy(GTK_WIDGET(window_));
    return;
  }
  gtk_widget_destroy(content);
  ShowSelected();
}

bool TabWindow::NewTab(const std::shared_ptr<Browser>& source) {
  if (window_ == nullptr || Find(source->view()) == nullptr) return false;
  std::shared_ptr<Browser> tab = Browser::Create(options_, source->handler());
  if (!tab) return false;
  tab->tabWindow_ = weak_from_this();
  if (source->handler()) {
    try {
      source->handler()->OnNewTab(source, tab);
    } catch (...) {
      tab->Destroy();
      throw;
    }
  }
  // The host may have let the tab go already, or closed the window.
  if (tab->closed() || window_ == nullptr) return true;
  // A new tab of a pinned tab goes after the pinned tabs, which stay first.
  const int after = gtk_notebook_page_num(notebook_, Find(source->view())->content) + 1;
  Adopt(tab, std::max(after, PinnedCount()));
  return true;
}

bool TabWindow::Pin(const Browser& browser) {
  Tab* tab = Find(browser.view());
  if (tab == nullptr || window_ == nullptr) return false;
  if (tab->pinned) return true;
  gtk_notebook_reorder_child(notebook_, tab->content, PinnedCount());
  tab->pinned = true;
  gtk_widget_hide(tab->close);
  ShowLabel(*tab);
  return true;
}

void TabWindow::ShowStatus(const Browser& browser, const std::string& text) const {
  const Tab* tab = Find(browser.view());
  if (tab == nullptr || tab->status == nullptr) return;
  gtk_label_set_text(GTK_LABEL(tab->status), ShownText(text, kShownTitleBytes).c_str());
  gtk_widget_set_visible(tab->status, !text.empty());
}

void TabWindow::OnButton(GtkButton* button, gpointer self) {
  GuardCallback("TabWindowButton", [&] {
    auto* window = static_cast<TabWindow*>(self);
    std::shared_ptr<TabWindow> keep = window->shared_from_this();
    const auto* row = static_cast<const TabWindowButton*>(
        g_object_get_data(G_OBJECT(button), kButtonRowKey));
    const Tab* tab = window->Selected();
    std::shared_ptr<Browser> browser = tab != nullptr ? tab->browser.lock() : nullptr;
    if (browser && !browser->closed()) row->run(*browser);
  });
}

void TabWindow::OnAddressActivate(GtkEntry* entry, gpointer self) {
  GuardCallback("TabWindowAddress", [&] {
    const Tab* tab = static_cast<TabWindow*>(self)->Selected();
    std::shared_ptr<Browser> browser = tab != nullptr ? tab->browser.lock() : nullptr;
    const std::string url = AddressToLoad(Text(gtk_entry_get_text(entry)));
    if (browser && !url.empty()) browser->LoadUrl(url);
  });
}

void TabWindow::OnSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer self) {
  GuardCallback("TabWindowSwitchPage", [&] { static_cast<TabWindow*>(self)->ShowSelected(); });
}

gboolean TabWindow::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  GuardCallback("DoClose", [&] {
    auto* window = static_cast<TabWindow*>(self);
    // A tab closing at once takes its entry with it, and the last one the window.
    std::shared_ptr<TabWindow> keep = window->shared_from_this();
    std::vector<std::shared_ptr<Browser>> browsers;
    for (const std::unique_ptr<Tab>& tab : window->tabs_) {
      if (std::shared_ptr<Browser> browser = tab->browser.lock()) browsers.push_back(browser);
    }
    for (const std::shared_ptr<Browser>& browser : browsers) browser->RequestClose();
  });
  // The window stays until its last tab has gone.
  return TRUE;
}

void TabWindow::OnWindowDestroy(GtkWidget*, gpointer held) {
  GuardCallback("TabWindowDestroy",
                [&] { (*static_cast<std::shared_ptr<TabWindow>*>(held))->window_ = nullptr; });
}

void TabWindow::OnViewChanged(GObject*, GParamSpec*, gpointer data) {
  GuardCallback("TabWindowTabChanged", [&] {
    auto* tab = static_cast<Tab*>(data);
    tab->owner->ShowLabel(*tab);
    if (tab->owner->Selected() == tab) tab->owner->ShowSelected();
  });
}

void TabWindow::OnHistoryChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                 gpointer data) {
  GuardCallback("TabWindowHistoryChanged", [&] {
    auto* tab = static_cast<Tab*>(data);
    if (tab->owner->Selected() == tab) tab->owner->ShowSelected();
  });
}

void TabWindow::OnCloseTab(GtkButton*, gpointer data) {
  GuardCallback("DoClose", [&] {
    if (std::shared_ptr<Browser> browser = static_cast<Tab*>(data)->browser.lock()) {
      browser->RequestClose();
    }
  });
}

void TabWindow::OnViewDestroy(GtkWidget*, gpointer data) {
  GuardCallback("TabWindowTabClosed", [&] {
    auto* tab = static_cast<Tab*>(data);
    std::shared_ptr<TabWindow> keep = tab->owner->shared_from_this();
    tab->owner->Remove(tab);
  });
}

std::shared_ptr<Browser> OpenTabWindow(const BrowserOptions& options,
                                       std::shared_ptr<BrowserHandler> handler,
                                       const std::string& title,
                                       const std::optional<TabWindowPlacement>& placement) {
  std::shared_ptr<Browser> first = Browser::Create(options, std::move(handler));
  if (!first) return nullptr;
  std::make_shared<TabWindow>(options)->Open(first, title, placement);
  return first;
}

bool Browser::RunCommand(BrowserCommand command) {
  if (closed_) return false;
  if (command == BrowserCommand::kFind) {
    StartFind();
    return true;
  }
  std::shared_ptr<TabWindow> tabs = tabWindow_.lock();
  if (!tabs) return false;
  return command == BrowserCommand::kNewTab ? tabs->NewTab(shared_from_this()) : tabs->Pin(*this);
}

void Browser::ShowStatusBubble() const {
  if (std::shared_ptr<TabWindow> tabs = tabWindow_.lock()) tabs->ShowStatus(*this, statusText_);
}

GtkWindow* Browser::tabWindow() const {
  std::shared_ptr<TabWindow> tabs = tabWindow_.lock();
  return tabs && !closed_ ? tabs->window() : nullptr;
}

bool RequestTabWindowClose(const Browser& browser) {
  GtkWindow* window = browser.tabWindow();
  if (window == nullptr) return false;
  // The window system's close request, which the window answers as its close button's.
  gtk_window_close(window);
  return true;
}

}  // namespace duvo3
