/*
 * Dispatches a page's messages by name through one table of rows, each giving a reply rule and the
 * handler run on the page that the message's window and object names find. Most rows use the
 * handlers shared with windows (BrowserRows). The page-only rows change a property, raise or focus
 * the view, or adopt a foreign X11 window as a child of the view. InstallPageMessageExecutor binds
 * this executor to the browser client for kind page.
 */
#include "windows/browser/page_executor.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/listeners.h"
#include "host/common/protocol/page_protocol.h"
#include "lib/base/text.h"
#include "windows/browser/browser_rows.h"
#include "windows/browser/native_window.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_events.h"
#include "windows/browser/page_host.h"

namespace duvo3 {

namespace {

using Row = ExecutorRow<BrowserPageHost>;
using Shared = BrowserRows<BrowserPageHost>;

// Reads the message's items by the page request layout, so handlers can ask for items such as
// "property" or "handle".
RequestItems Items(const ObjectMessage& message) { return {PageRequests(), message}; }

void ModifyProperty(BrowserPageHost& page, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // The member arrives as JSON text and is parsed before the property is changed.
  ModifyPageProperty(page, in.Text("property"), ParseJsonText(in.Text("member")));
}

void BringToFront(BrowserPageHost& page, const MessageSource&, const ObjectMessage&) {
  WithBrowser(page, [](Browser& browser) { RaiseOverlayChild(browser.widget()); });
}

void SetFocus(BrowserPageHost& page, const MessageSource&, const ObjectMessage&) {
  WithBrowser(page, [](Browser& browser) { browser.Focus(); });
}

void SetChild(BrowserPageHost& page, const MessageSource&, const ObjectMessage& message) {
  const Json::Value& handle = Items(message).Value("handle");
  // A script's number may arrive written as a double.
  if (handle.isIntegral()) {
    AdoptChildWindow(page, static_cast<unsigned long>(handle.asLargestUInt()));
  } else if (handle.isDouble() && handle.asDouble() >= 0) {
    AdoptChildWindow(page, static_cast<unsigned long>(handle.asDouble()));
  }
}

// kNoReply rows send nothing back and kAnsweredNow rows answer at once. The source and text rows
// go to the page's own browser, which answers later (kAnsweredElsewhere). The kContinuePrefix row
// covers every name with that prefix.
constexpr Row kPageMessages[] = {
    {kPageExecuteJavaScriptMessage, ReplyRule::kNoReply, Shared::ExecuteJavaScript},
    {kPageModifyPropertyMessage, ReplyRule::kNoReply, ModifyProperty},
    {kPageBringToFrontMessage, ReplyRule::kNoReply, BringToFront},
    {kPageSetFocusMessage, ReplyRule::kNoReply, SetFocus},
    {kPageShowDevToolsMessage, ReplyRule::kNoReply, Shared::ShowDevTools},
    {kPageCloseDevToolsMessage, ReplyRule::kNoReply, Shared::CloseDevTools},
    {kPagePrintMessage, ReplyRule::kNoReply, Shared::Print},
    {kPagePrintToPdfMessage, ReplyRule::kNoReply, Shared::PrintToPdf},
    {kPageGoBackMessage, ReplyRule::kNoReply, Shared::GoBack},
    {kPageGoForwardMessage, ReplyRule::kNoReply, Shared::GoForward},
    {kPageReloadMessage, ReplyRule::kNoReply, Shared::Reload},
    {kPageReloadIgnoreCacheMessage, ReplyRule::kNoReply, Shared::ReloadIgnoreCache},
    {kPageStopLoadMessage, ReplyRule::kNoReply, Shared::StopLoad},
    {kPageCanGoBackMessage, ReplyRule::kAnsweredNow, Shared::CanGoBack},
    {kPageCanGoForwardMessage, ReplyRule::kAnsweredNow, Shared::CanGoForward},
    {kPageSourceMessage, ReplyRule::kAnsweredElsewhere, Shared::ForwardToOwnBrowser},
    {kPageTextMessage, ReplyRule::kAnsweredElsewhere, Shared::ForwardToOwnBrowser},
    {kPageMainFrameUrlMessage, ReplyRule::kAnsweredNow, Shared::MainFrameUrl},
    {kPageAddListenerMessage, ReplyRule::kNoReply, Shared::AddListener},
    {kPageRemoveListenerMessage, ReplyRule::kNoReply, Shared::RemoveListener},
    {kContinuePrefix, ReplyRule::kNoReply, Shared::Continue},
    {kPageSetChildMessage, ReplyRule::kNoReply, SetChild},
    {kPageSetHeaderMapMessage, ReplyRule::kNoReply, Shared::SetHeaderMap},
    {kPageClearHeaderMapMessage, ReplyRule::kNoReply, Shared::ClearHeaderMap},
};

}  // namespace

std::span<const ExecutorRow<BrowserPageHost>> PageMessageTable() { return kPageMessages; }

void AdoptChildWindow(BrowserPageHost& page, unsigned long child) {
  // Nothing is done for a page without a live browser.
  if (!page.browser() || page.browser()->closed()) return;
  GtkWidget* view = page.browser()->widget();
  // An unrealized view has no GdkWindow yet; realizing it first gives gtk_widget_get_window
  // something to return.
  if (!gtk_widget_get_realized(view)) gtk_widget_realize(view);
  GdkWindow* surface = gtk_widget_get_window(view);
  GdkDisplay* display = gdk_display_get_default();
  // Reparenting needs an X11 display; on any other display the request is dropped.
  if (surface == nullptr || display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  // The view's window gets an X window of its own to hold the child.
  if (!gdk_window_ensure_native(surface)) return;
  // A handle the display does not know raises an X error, which would end the process
  // untrapped: it is caught here and the request is dropped.
  gdk_x11_display_error_trap_push(display);
  // The child is placed at the top-left corner of the view's window.
  XReparentWindow(GDK_DISPLAY_XDISPLAY(display), child, GDK_WINDOW_XID(surface), 0, 0);
  gdk_x11_display_error_trap_pop_ignored(display);
}

std::optional<ReplyRule> PageExecutor::Execute(const MessageSource& source,
                                               const ObjectMessage& message) {
  // FindPage gives null for an unknown window or page, and RunHostRow is handed that null pointer.
  std::shared_ptr<BrowserPageHost> page = FindPage(message.WindowName(), message.ObjectName());
  return RunHostRow<BrowserPageHost>(page.get(), kPageMessages, source, message);
}

void InstallPageMessageExecutor() {
  // One shared executor serves every message of kind kPage.
  BrowserClient::SetExecutor(ObjectKind::kPage, std::make_shared<PageExecutor>());
}

}  // namespace duvo3
