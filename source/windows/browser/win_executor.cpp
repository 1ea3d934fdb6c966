/*
 * Carries out the "win" messages on the window they name: Execute looks the window up by the
 * message's object name and passes it, with the source and message, to RunHostRow over
 * kWinMessages, whose row for the message runs its handler under the row's reply rule. Handlers
 * read their arguments by name through Items and reach the native window through NativeOf,
 * skipping that step when it is null. The dialog rows pass the source and message on as a
 * DialogCaller, so the dialog, not the handler, answers the waiting sender when it closes.
 */
#include "windows/browser/win_executor.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "windows/browser/browser_rows.h"
#include "windows/browser/dialog_rules.h"
#include "windows/browser/page_core.h"
#include "windows/browser/native_window.h"
#include "windows/browser/tab_windows.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_dialogs.h"
#include "windows/browser/win_events.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

using Row = ExecutorRow<BrowserWinHost>;
using Shared = BrowserRows<BrowserWinHost>;

// Pairs the message with the window's request list, so a handler reads each item by its name.
RequestItems Items(const ObjectMessage& message) { return {WinRequests(), message}; }

// Null once the native window is gone, as after DestroyNativeWindow or when a tab's shared tab
// window has been destroyed; handlers then skip their native step.
GtkWindow* NativeOf(const BrowserWinHost& win) {
  return win.window() != nullptr ? GTK_WINDOW(win.window()) : nullptr;
}

void ModifyProperty(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  // The member arrives as JSON text; ModifyWinProperty receives its parsed value with the property
  // name.
  Json::Value object = ParseJsonText(in.Text("member"));
  ModifyWinProperty(win, in.Text("property"), object);
}

void BringToFront(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) {
  if (GtkWindow* window = NativeOf(win)) {
    gtk_window_present(window);
    RaiseNativeWindow(win.window());
  }
}

void SetFocus(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) {
  if (GtkWindow* window = NativeOf(win)) gtk_window_present(window);
  // The browser is focused even without a native window; only presenting the window needs one.
  WithBrowser(win, [](Browser& browser) { browser.Focus(); });
}

void CreatePage(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  CreatePageForPage(win, in.Text("name"), in.Text("options"));
}

void RemovePage(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  RemovePageForPage(win, Items(message).Text("name"));
}

void CreateIePage(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  // Both operations stay null until the IE pages' library sets them; without them the message does
  // nothing.
  if (WinIePageOperations().create) {
    const RequestItems in = Items(message);
    WinIePageOperations().create(win, in.Text("name"), in.Text("options"));
  }
}

void RemoveIePage(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  if (WinIePageOperations().remove) WinIePageOperations().remove(win, Items(message).Text("name"));
}

void AddTab(BrowserWinHost& win, const MessageSource&, const ObjectMessage& message) {
  OpenTabForWin(win, Items(message).Text("url"));
}

void Pin(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) { PinWinTab(win); }

void Close(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) { CloseWin(win); }

void Move(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) {
  GtkWindow* window = NativeOf(win);
  GdkDisplay* display = gdk_display_get_default();
  if (window == nullptr || display == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0;
  gint y = 0;
  // The pointer's position on its screen becomes the point the move drag starts from.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The view holds the pointer from the press that started the drag; the window manager
  // takes it over only once it is let go.
  gdk_seat_ungrab(seat);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void FileDialog(BrowserWinHost& win, const MessageSource& source, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  FileDialogRequest request;
  request.open = in.Flag("open");
  request.title = in.Text("title");
  request.folder = in.Text("folder");
  request.several = in.Flag("several");
  request.fileName = in.Text("fileName");
  request.defaultExtension = in.Text("defaultExtension");
  request.filter = in.Text("filter");
  request.filterIndex = in.Int("filterIndex");
  // The source and message are copied into the caller so the dialog can answer after this handler
  // has returned; the row's kAnsweredLater rule leaves the reply to it.
  ShowFileDialog(win, request, DialogCaller{source, message});
}

// Connected by Flash for the next focus-in: it clears the hint and disconnects itself, so it runs
// once per flash. Returning FALSE lets the other focus-in handlers run as well.
gboolean EndFlash(GtkWidget* widget, GdkEvent*, gpointer) {
  GuardCallback("WinFlashEnd", [&] {
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(EndFlash), nullptr);
  });
  return FALSE;
}

void Flash(BrowserWinHost& win, const MessageSource&, const ObjectMessage&) {
  GtkWindow* window = NativeOf(win);
  // A focused window is not flashed, and a hint already set means EndFlash is still connected, so
  // no second connection is made.
  if (window == nullptr || gtk_window_has_toplevel_focus(window)) return;
  if (gtk_window_get_urgency_hint(window)) return;
  // The hint stays until the user comes to the window.
  gtk_window_set_urgency_hint(window, TRUE);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(EndFlash), nullptr);
}

void SelectDir(BrowserWinHost& win, const MessageSource& source, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  ShowFolderDialog(win, in.Text("title"), in.Text("folder"), DialogCaller{source, message});
}

void Msg(BrowserWinHost& win, const MessageSource& source, const ObjectMessage& message) {
  const RequestItems in = Items(message);
  ShowMessageBox(win, in.Text("text"), in.Text("caption"), in.Int("type"), DialogCaller{source, message});
}

// The rule of each row says who answers a waiting sender: nobody, the handler as it returns, the
// dialog when it closes, or the browser the message is forwarded to. The "Continue_" row stands
// for every name with that prefix.
constexpr Row kWinMessages[] = {
    {kWinCreatePageMessage, ReplyRule::kNoReply, CreatePage},
    {kWinRemovePageMessage, ReplyRule::kNoReply, RemovePage},
    {kWinCreateIEPageMessage, ReplyRule::kNoReply, CreateIePage},
    {kWinRemoveIEPageMessage, ReplyRule::kNoReply, RemoveIePage},
    {kWinAddTabMessage, ReplyRule::kNoReply, AddTab},
    {kWinPinMessage, ReplyRule::kNoReply, Pin},
    {kWinExecuteJavaScriptMessage, ReplyRule::kNoReply, Shared::ExecuteJavaScript},
    {kWinModifyPropertyMessage, ReplyRule::kNoReply, ModifyProperty},
    {kWinBringToFrontMessage, ReplyRule::kNoReply, BringToFront},
    {kWinSetFocusMessage, ReplyRule::kNoReply, SetFocus},
    {kWinShowDevToolsMessage, ReplyRule::kNoReply, Shared::ShowDevTools},
    {kWinCloseDevToolsMessage, ReplyRule::kNoReply, Shared::CloseDevTools},
    {kWinPrintMessage, ReplyRule::kNoReply, Shared::Print},
    {kWinPrintToPdfMessage, ReplyRule::kNoReply, Shared::PrintToPdf},
    {kWinCloseMessage, ReplyRule::kNoReply, Close},
    {kWinMoveMessage, ReplyRule::kNoReply, Move},
    // The dialogs answer and release their caller when they close.
    {kWinFileDialogMessage, ReplyRule::kAnsweredLater, FileDialog},
    {kWinFlashMessage, ReplyRule::kNoReply, Flash},
    {kWinSelectDirMessage, ReplyRule::kAnsweredLater, SelectDir},
    {kWinMsgMessage, ReplyRule::kAnsweredLater, Msg},
    {kWinGoBackMessage, ReplyRule::kNoReply, Shared::GoBack},
    {kWinGoForwardMessage, ReplyRule::kNoReply, Shared::GoForward},
    {kWinReloadMessage, ReplyRule::kNoReply, Shared::Reload},
    {kWinReloadIgnoreCacheMessage, ReplyRule::kNoReply, Shared::ReloadIgnoreCache},
    {kWinStopLoadMessage, ReplyRule::kNoReply, Shared::StopLoad},
    {kWinCanGoBackMessage, ReplyRule::kAnsweredNow, Shared::CanGoBack},
    {kWinCanGoForwardMessage, ReplyRule::kAnsweredNow, Shared::CanGoForward},
    {kWinSourceMessage, ReplyRule::kAnsweredElsewhere, Shared::ForwardToOwnBrowser},
    {kWinTextMessage, ReplyRule::kAnsweredElsewhere, Shared::ForwardToOwnBrowser},
    {kWinMainFrameUrlMessage, ReplyRule::kAnsweredNow, Shared::MainFrameUrl},
    {kWinAddListenerMessage, ReplyRule::kNoReply, Shared::AddListener},
    {kWinRemoveListenerMessage, ReplyRule::kNoReply, Shared::RemoveListener},
    {kContinuePrefix, ReplyRule::kNoReply, Shared::Continue},
    {kWinSetHeaderMapMessage, ReplyRule::kNoReply, Shared::SetHeaderMap},
    {kWinClearHeaderMapMessage, ReplyRule::kNoReply, Shared::ClearHeaderMap},
};

}  // namespace

// Hands out the same static table Execute runs on, as a span over the array.
std::span<const ExecutorRow<BrowserWinHost>> WinMessageTable() { return kWinMessages; }

// One set of operations for the process, read by CreateIEPage and RemoveIEPage each time they run.
IePageOperations& WinIePageOperations() {
  static IePageOperations operations;
  return operations;
}

std::optional<ReplyRule> WinExecutor::Execute(const MessageSource& source,
                                              const ObjectMessage& message) {
  // The local shared pointer keeps the window alive while its row runs, even when the row closes
  // it and it leaves BrowserWinObjects. A name that is not there gives null.
  std::shared_ptr<BrowserWinHost> win = FindWin(message.ObjectName());
  return RunHostRow<BrowserWinHost>(win.get(), kWinMessages, source, message);
}

void InstallWinMessageExecutor() {
  // A fresh executor is bound to kind "win"; from then on the browser client's messages of that
  // kind reach Execute.
  BrowserClient::SetExecutor(ObjectKind::kWin, std::make_shared<WinExecutor>());
}

}  // namespace duvo3
