#include "windows/browser/win_executor.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/common/call_semaphore.h"
#include "host/common/peer_messaging.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/app_values.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "windows/browser/dialog_rules.h"
#include "windows/browser/native_window.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_dialogs.h"
#include "windows/browser/win_events.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

using Row = ExecutorRow<WinHost>;

int Number(const ObjectMessage& message, Json::ArrayIndex n) {
  const Json::Value& item = message.Argument(n);
  return item.isInt() ? item.asInt() : 0;
}

GtkWindow* NativeOf(const WinHost& win) {
  return win.window() != nullptr ? GTK_WINDOW(win.window()) : nullptr;
}

// The operation of the window's own browser, when it has one.
template <typename Operation>
void WithBrowser(const WinHost& win, Operation operation) {
  if (win.browser() && !win.browser()->closed()) operation(*win.browser());
}

void ExecuteJavaScript(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  RunScriptInFrame(win.browser(), FrameChoiceOf(message), ArgumentText(message, 0));
}

void ModifyProperty(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  Json::Value object = ParseJsonText(ArgumentText(message, 1));
  ModifyWinProperty(win, ArgumentText(message, 0), object);
}

void BringToFront(WinHost& win, const MessageSource&, const ObjectMessage&) {
  if (GtkWindow* window = NativeOf(win)) {
    gtk_window_present(window);
    RaiseNativeWindow(win.window());
  }
}

void SetFocus(WinHost& win, const MessageSource&, const ObjectMessage&) {
  if (GtkWindow* window = NativeOf(win)) gtk_window_present(window);
  WithBrowser(win, [](Browser& browser) { browser.Focus(); });
}

void ShowDevTools(WinHost& win, const MessageSource&, const ObjectMessage&) {
  if (DevMode()) WithBrowser(win, [](Browser& browser) { browser.ShowInspector(); });
}

void CloseDevTools(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.CloseInspector(); });
}

void Print(WinHost& win, const MessageSource&, const ObjectMessage&) {
  // The print dialog runs a loop of its own until it closes: not inside the message's
  // delivery, and only if the window is still there by then.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        GuardCallback("WinPrint", [&] {
          std::shared_ptr<WinHost> shown = FindWin(*static_cast<std::string*>(data));
          if (!shown) return;
          GtkWindow* parent = NativeOf(*shown);
          WithBrowser(*shown, [&](Browser& browser) { browser.RunPrintDialog(parent); });
        });
        return G_SOURCE_REMOVE;
      },
      new std::string(win.name()), [](gpointer data) { delete static_cast<std::string*>(data); });
}

void PrintToPdf(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  // The settings are read before anything prints: one of the wrong kind throws, and no file
  // is written.
  const bool hasSettings = message.arguments.size() > message.FirstArgumentIndex() + 1;
  const PdfPageSetup setup =
      PdfPageSetupOf(hasSettings ? ParseJsonText(ArgumentText(message, 1)) : Json::Value());
  const std::string path = ArgumentText(message, 0);
  WithBrowser(win, [&](Browser& browser) { browser.PrintToPdf(path, setup); });
}

void Close(WinHost& win, const MessageSource&, const ObjectMessage&) { CloseWin(win); }

void Move(WinHost& win, const MessageSource&, const ObjectMessage&) {
  GtkWindow* window = NativeOf(win);
  GdkDisplay* display = gdk_display_get_default();
  if (window == nullptr || display == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0;
  gint y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The view holds the pointer from the press that started the drag; the window manager
  // takes it over only once it is let go.
  gdk_seat_ungrab(seat);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

void FileDialog(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  FileDialogRequest request;
  request.open = ArgumentFlag(message, 0);
  request.title = ArgumentText(message, 1);
  request.folder = ArgumentText(message, 2);
  request.several = ArgumentFlag(message, 3);
  request.fileName = ArgumentText(message, 4);
  request.defaultExtension = ArgumentText(message, 5);
  request.filter = ArgumentText(message, 6);
  request.filterIndex = Number(message, 7);
  ShowFileDialog(win, request, DialogCaller{source, message});
}

gboolean EndFlash(GtkWidget* widget, GdkEvent*, gpointer) {
  GuardCallback("WinFlashEnd", [&] {
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(EndFlash), nullptr);
  });
  return FALSE;
}

void Flash(WinHost& win, const MessageSource&, const ObjectMessage&) {
  GtkWindow* window = NativeOf(win);
  if (window == nullptr || gtk_window_has_toplevel_focus(window)) return;
  if (gtk_window_get_urgency_hint(window)) return;
  // The hint stays until the user comes to the window.
  gtk_window_set_urgency_hint(window, TRUE);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(EndFlash), nullptr);
}

void SelectDir(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  ShowFolderDialog(win, ArgumentText(message, 0), ArgumentText(message, 2),
                   DialogCaller{source, message});
}

void Msg(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  ShowMessageBox(win, ArgumentText(message, 0), ArgumentText(message, 1), Number(message, 2),
                 DialogCaller{source, message});
}

void GoBack(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.GoBack(); });
}

void GoForward(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.GoForward(); });
}

void Reload(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.Reload(); });
}

void ReloadIgnoreCache(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.ReloadIgnoreCache(); });
}

void StopLoad(WinHost& win, const MessageSource&, const ObjectMessage&) {
  WithBrowser(win, [](Browser& browser) { browser.StopLoad(); });
}

void CanGoBack(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  bool can = false;
  WithBrowser(win, [&](Browser& browser) { can = browser.CanGoBack(); });
  FileAnswer(source, message, can);
}

void CanGoForward(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  bool can = false;
  WithBrowser(win, [&](Browser& browser) { can = browser.CanGoForward(); });
  FileAnswer(source, message, can);
}

void MainFrameUrl(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  std::string url;
  WithBrowser(win, [&](Browser& browser) { url = browser.Url(); });
  FileAnswer(source, message, url);
}

// The window's own web process answers and releases the caller; when the message cannot go
// there, the caller is released now rather than at its time-out.
void ForwardToOwnBrowser(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  bool sent = false;
  WithBrowser(win, [&](Browser& browser) { sent = browser.SendProcessMessage(message); });
  if (!sent) ReleaseCallSemaphore(source.browserId, message.sequence);
}

void AddListener(WinHost& win, const MessageSource& source, const ObjectMessage& message) {
  AddWinListener(win, ArgumentText(message, 0), source.browserId, ArgumentFrameId(message, 1));
}

void RemoveListener(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  RemoveWinListener(win, ArgumentText(message, 0));
}

// A listener's decision completes what its event held, while the listener still exists
// (a decision whose listener was removed leaves the action held).
void Continue(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  const std::string event = message.name.substr(std::char_traits<char>::length(kContinuePrefix));
  if (!FindWinListener(win, event).exists()) return;
  ContinueWinEvent(win, event, message);
}

// The window's requests are made in its own browser's web process, whose request hook adds
// the headers: it learns them from this message.
void PublishHeaderMap(WinHost& win) {
  if (!win.browser()) return;
  ObjectMessage message = ObjectMessage::ForWin(kWinSetHeaderMapMessage, false, win.name());
  message.Add(HeaderMapText(win.extraHeaders()));
  SendToPeerProcess(PeerProcess::kRenderer, false, win.browser()->id(), message, kCallTimeout);
}

void SetHeaderMap(WinHost& win, const MessageSource&, const ObjectMessage& message) {
  ApplyHeaderMapText(win.extraHeaders(), ArgumentText(message, 0));
  PublishHeaderMap(win);
}

void ClearHeaderMap(WinHost& win, const MessageSource&, const ObjectMessage&) {
  EmptyHeaderMap(win.extraHeaders());
  PublishHeaderMap(win);
}

constexpr Row kWinMessages[] = {
    // Pages in windows, IE pages and tab windows come later; their names are known already.
    {kWinCreatePageMessage, ReplyRule::kNoReply, nullptr},
    {kWinCreateIEPageMessage, ReplyRule::kNoReply, nullptr},
    {kWinRemovePageMessage, ReplyRule::kNoReply, nullptr},
    {kWinRemoveIEPageMessage, ReplyRule::kNoReply, nullptr},
    {kWinAddTabMessage, ReplyRule::kNoReply, nullptr},
    {kWinPinMessage, ReplyRule::kNoReply, nullptr},
    {kWinExecuteJavaScriptMessage, ReplyRule::kNoReply, ExecuteJavaScript},
    {kWinModifyPropertyMessage, ReplyRule::kNoReply, ModifyProperty},
    {kWinBringToFrontMessage, ReplyRule::kNoReply, BringToFront},
    {kWinSetFocusMessage, ReplyRule::kNoReply, SetFocus},
    {kWinShowDevToolsMessage, ReplyRule::kNoReply, ShowDevTools},
    {kWinCloseDevToolsMessage, ReplyRule::kNoReply, CloseDevTools},
    {kWinPrintMessage, ReplyRule::kNoReply, Print},
    {kWinPrintToPdfMessage, ReplyRule::kNoReply, PrintToPdf},
    {kWinCloseMessage, ReplyRule::kNoReply, Close},
    {kWinMoveMessage, ReplyRule::kNoReply, Move},
    // The dialogs answer and release their caller when they close.
    {kWinFileDialogMessage, ReplyRule::kAnsweredLater, FileDialog},
    {kWinFlashMessage, ReplyRule::kNoReply, Flash},
    {kWinSelectDirMessage, ReplyRule::kAnsweredLater, SelectDir},
    {kWinMsgMessage, ReplyRule::kAnsweredLater, Msg},
    {kWinGoBackMessage, ReplyRule::kNoReply, GoBack},
    {kWinGoForwardMessage, ReplyRule::kNoReply, GoForward},
    {kWinReloadMessage, ReplyRule::kNoReply, Reload},
    {kWinReloadIgnoreCacheMessage, ReplyRule::kNoReply, ReloadIgnoreCache},
    {kWinStopLoadMessage, ReplyRule::kNoReply, StopLoad},
    {kWinCanGoBackMessage, ReplyRule::kAnsweredNow, CanGoBack},
    {kWinCanGoForwardMessage, ReplyRule::kAnsweredNow, CanGoForward},
    {kWinSourceMessage, ReplyRule::kAnsweredElsewhere, ForwardToOwnBrowser},
    {kWinTextMessage, ReplyRule::kAnsweredElsewhere, ForwardToOwnBrowser},
    {kWinMainFrameUrlMessage, ReplyRule::kAnsweredNow, MainFrameUrl},
    {kWinAddListenerMessage, ReplyRule::kNoReply, AddListener},
    {kWinRemoveListenerMessage, ReplyRule::kNoReply, RemoveListener},
    {kContinuePrefix, ReplyRule::kNoReply, Continue},
    {kWinSetHeaderMapMessage, ReplyRule::kNoReply, SetHeaderMap},
    {kWinClearHeaderMapMessage, ReplyRule::kNoReply, ClearHeaderMap},
};

// The row of a message: the "Continue_" row for every name with that prefix.
const Row* RowOf(const std::string& name) {
  const bool decision = name.rfind(kContinuePrefix, 0) == 0;
  for (const Row& row : kWinMessages) {
    if (decision ? row.name == std::string_view(kContinuePrefix) : name == row.name) return &row;
  }
  return nullptr;
}

}  // namespace

std::span<const ExecutorRow<WinHost>> WinMessageTable() { return kWinMessages; }

std::optional<ReplyRule> WinExecutor::Execute(const MessageSource& source,
                                              const ObjectMessage& message) {
  std::shared_ptr<WinHost> win = FindWin(message.ObjectName());
  const Row* row = RowOf(message.name);
  if (!win || row == nullptr) return std::nullopt;
  bool handled = true;
  try {
    if (row->body) row->body(*win, source, message);
  } catch (...) {
    // Dropped without an answer, as a failed operation of a script's window is.
    handled = false;
  }
  // A row that failed before its answerer took over leaves nobody else to release the caller.
  const bool releasedElsewhere =
      row->rule == ReplyRule::kAnsweredLater || row->rule == ReplyRule::kAnsweredElsewhere;
  if (!handled && releasedElsewhere && message.Waits()) {
    ReleaseCallSemaphore(source.browserId, message.sequence);
  }
  return row->rule;
}

void InstallWinMessageExecutor() {
  BrowserClient::SetExecutor(ObjectKind::kWin, std::make_shared<WinExecutor>());
}

}  // namespace duvo3
