/*
 * Shows GTK file, folder and message dialogs for a window on behalf of a caller that waits for the
 * answer. Each dialog is kept in a process-wide list together with its caller, its cancel answer,
 * a function that turns a response into an answer, and its close routine. The dialog's "response"
 * signal runs OnResponse. A null answer leaves the dialog open; any other answer goes to Finish,
 * which files it for the caller, releases the caller's call semaphore and closes the dialog.
 * CancelWinDialogs finishes a window's dialogs with their cancel answers, and OpenWinDialogs
 * counts them.
 */
#include "windows/browser/win_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "host/common/call_semaphore.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/script/gchar_ptr.h"
#include "windows/browser/dialog_rules.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

// One open dialog and the caller waiting for it.
struct OpenDialog {
  // The window name the dialog is filed under; CancelWinDialogs and OpenWinDialogs match on it.
  std::string winName;
  DialogCaller caller;
  GObject* dialog = nullptr;
  // The answer of a response of the dialog; null keeps the dialog open.
  std::function<Json::Value(GObject* dialog, int response)> answerOf;
  // Filed when CancelWinDialogs finishes the dialog, and the starting value of OnResponse's
  // answer.
  Json::Value cancelAnswer;
  // CloseNativeDialog for the file and folder choosers, CloseWidgetDialog for message boxes.
  void (*close)(GObject* dialog) = nullptr;
};

// Owns every open dialog; an entry leaves the list only through Finish.
std::list<std::unique_ptr<OpenDialog>>& OpenDialogs() {
  static std::list<std::unique_ptr<OpenDialog>> dialogs;
  return dialogs;
}

// Destroys the native chooser, then drops the reference that gtk_file_chooser_native_new returned.
void CloseNativeDialog(GObject* dialog) {
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
}

void CloseWidgetDialog(GObject* dialog) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

// Files the answer for the caller and releases it, then closes the dialog.
void Finish(OpenDialog* open, const Json::Value& answer) {
  auto& dialogs = OpenDialogs();
  // The lookup is by pointer, so a dialog that was already finished is not found and nothing
  // happens a second time.
  auto found = std::find_if(
      dialogs.begin(), dialogs.end(),
      [&](const std::unique_ptr<OpenDialog>& entry) { return entry.get() == open; });
  if (found == dialogs.end()) return;
  // The entry is taken out of the list before the answer is filed, and `owned` keeps it alive
  // until the dialog is closed at the end.
  std::unique_ptr<OpenDialog> owned = std::move(*found);
  dialogs.erase(found);
  // Disconnects only the handlers whose data is this entry, so closing the dialog cannot deliver a
  // response to the freed entry. The KeepOpen handler has null data and is not affected.
  g_signal_handlers_disconnect_by_data(owned->dialog, owned.get());
  try {
    FileAnswer(owned->caller.source, owned->caller.message, answer);
  } catch (...) {
    // The caller is released below all the same, without an answer.
    LogCallbackFailure("DialogAnswer", CurrentExceptionText());
  }
  // The caller is released by browser id and message sequence whether or not filing succeeded.
  ReleaseCallSemaphore(owned->caller.source.browserId, owned->caller.message.sequence);
  owned->close(owned->dialog);
}

void OnResponse(GObject* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  // The answer stays the cancel answer if the guarded answerOf does not complete.
  Json::Value answer = open->cancelAnswer;
  GuardCallback("WinDialogResponse", [&] {
    answer = open->answerOf(dialog, response);
  });
  // A null answer keeps the dialog open and the caller waiting.
  if (answer.isNull()) return;
  Finish(open, answer);
}

// With no native window the dialog gets no parent.
GtkWindow* ParentOf(BrowserWinHost& win) {
  return win.window() != nullptr ? GTK_WINDOW(win.window()) : nullptr;
}

void Track(BrowserWinHost& win, GObject* dialog, DialogCaller caller, Json::Value cancelAnswer,
           std::function<Json::Value(GObject*, int)> answerOf, void (*close)(GObject*)) {
  auto open = std::make_unique<OpenDialog>();
  open->winName = win.name();
  open->caller = std::move(caller);
  open->dialog = dialog;
  open->answerOf = std::move(answerOf);
  open->cancelAnswer = std::move(cancelAnswer);
  open->close = close;
  // The raw pointer stays valid because the list owns the entry until Finish disconnects this
  // handler.
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), open.get());
  OpenDialogs().push_back(std::move(open));
}

std::vector<std::string> ChosenFiles(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // The returned list and its strings are newly allocated; they are copied, then freed with
  // g_free.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* item = names; item != nullptr; item = item->next) {
    paths.emplace_back(static_cast<const char*>(item->data));
  }
  g_slist_free_full(names, g_free);
  return paths;
}

void AddFilters(GtkFileChooser* chooser, const std::string& filter, int filterIndex) {
  const std::vector<FileFilterEntry> entries = ParseFileFilter(filter);
  // Comparing the optional with `i` is true only when it holds `i`, so at most one filter is made
  // current, and none when ChosenFilter gives no position.
  const std::optional<std::size_t> chosen = ChosenFilter(filterIndex, entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    GtkFileFilter* added = gtk_file_filter_new();
    gtk_file_filter_set_name(added, entries[i].description.c_str());
    for (const std::string& pattern : entries[i].patterns) {
      gtk_file_filter_add_pattern(added, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, added);
    if (chosen == i) gtk_file_chooser_set_filter(chooser, added);
  }
}

// A name containing '/' selects that whole path. A bare name fills the name field when saving.
// When opening, a bare name is joined to the folder, e.g. "/tmp" and "a.txt" give "/tmp/a.txt";
// without a folder it is ignored.
void SetStart(GtkFileChooser* chooser, bool save, const std::string& folder,
              const std::string& fileName) {
  if (!folder.empty()) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  if (fileName.empty()) return;
  if (fileName.find('/') != std::string::npos) {
    gtk_file_chooser_set_filename(chooser, fileName.c_str());
  } else if (save) {
    gtk_file_chooser_set_current_name(chooser, fileName.c_str());
  } else if (!folder.empty()) {
    gtk_file_chooser_set_filename(chooser, (folder + "/" + fileName).c_str());
  }
}

GtkMessageType MessageTypeOf(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::kError: return GTK_MESSAGE_ERROR;
    case MessageBoxIcon::kQuestion: return GTK_MESSAGE_QUESTION;
    case MessageBoxIcon::kWarning: return GTK_MESSAGE_WARNING;
    case MessageBoxIcon::kInfo: return GTK_MESSAGE_INFO;
    case MessageBoxIcon::kNone: break;
  }
  return GTK_MESSAGE_OTHER;
}

gboolean KeepOpen(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

}  // namespace

void ShowFileDialog(BrowserWinHost& win, const FileDialogRequest& request, DialogCaller caller) {
  const bool save = !request.open;
  // An empty title passes null to GTK.
  const std::string title = ShownText(request.title, kShownTitleBytes);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), ParentOf(win),
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Multiple selection is allowed only in open dialogs.
  gtk_file_chooser_set_select_multiple(chooser, request.open && request.several);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  AddFilters(chooser, request.filter, request.filterIndex);
  SetStart(chooser, save, request.folder, request.fileName);
  // The extension is copied into the lambda because the request may be gone by the time the
  // response arrives.
  const std::string extension = request.defaultExtension;
  Track(win, G_OBJECT(dialog), std::move(caller), Json::Value(""),
        [save, extension](GObject* shown, int response) {
          // Any response other than accept answers "", the same as the cancel answer.
          if (response != GTK_RESPONSE_ACCEPT) return Json::Value("");
          std::vector<std::string> paths = ChosenFiles(GTK_FILE_CHOOSER(shown));
          // When saving, only the first path is kept, with the default extension applied.
          if (save && !paths.empty()) paths = {WithDefaultExtension(paths.front(), extension)};
          return Json::Value(ChosenPathsAnswer(paths));
        },
        CloseNativeDialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void ShowFolderDialog(BrowserWinHost& win, const std::string& wholeTitle, const std::string& folder,
                      DialogCaller caller) {
  const std::string title = ShownText(wholeTitle, kShownTitleBytes);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.empty() ? nullptr : title.c_str(), ParentOf(win),
      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  if (!folder.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
  }
  Track(win, G_OBJECT(dialog), std::move(caller), Json::Value(""),
        [](GObject* shown, int response) {
          if (response != GTK_RESPONSE_ACCEPT) return Json::Value("");
          GCharPtr path{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown))};
          return Json::Value(path ? path.get() : "");
        },
        CloseNativeDialog);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void ShowMessageBox(BrowserWinHost& win, const std::string& text, const std::string& caption, int type,
                    DialogCaller caller) {
  const MessageBoxLayout layout = MessageBoxLayoutOf(type);
  GtkWidget* box = gtk_message_dialog_new(ParentOf(win), GTK_DIALOG_MODAL,
                                          MessageTypeOf(layout.icon), GTK_BUTTONS_NONE, "%s",
                                          ShownText(text, kShownMessageBytes).c_str());
  gtk_window_set_title(GTK_WINDOW(box), ShownText(caption, kShownTitleBytes).c_str());
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  for (const MessageBoxButton& button : layout.buttons) {
    gtk_dialog_add_button(GTK_DIALOG(box), button.label, button.answer);
  }
  // Without an answer for Escape and the close button, neither closes the box.
  if (!layout.escapeAnswer) g_signal_connect(box, "delete-event", G_CALLBACK(KeepOpen), nullptr);
  const std::optional<int> escape = layout.escapeAnswer;
  // The cancel answer is the box's escape answer, or kMsgAnswerCancel when it has none.
  Track(win, G_OBJECT(box), std::move(caller), Json::Value(escape.value_or(kMsgAnswerCancel)),
        [escape](GObject*, int response) {
          // Button answers from kMsgAnswerOk to kMsgAnswerNo pass through unchanged. Any other
          // response takes the escape answer, or null, which keeps the box open.
          if (response >= kMsgAnswerOk && response <= kMsgAnswerNo) return Json::Value(response);
          return escape ? Json::Value(*escape) : Json::Value();
        },
        CloseWidgetDialog);
  gtk_widget_show_all(box);
  gtk_window_present(GTK_WINDOW(box));
}

void CancelWinDialogs(const std::string& winName) {
  // The matches are collected first because Finish erases entries from the list being walked.
  std::vector<OpenDialog*> closing;
  for (const std::unique_ptr<OpenDialog>& open : OpenDialogs()) {
    if (open->winName == winName) closing.push_back(open.get());
  }
  for (OpenDialog* open : closing) Finish(open, open->cancelAnswer);
}

int OpenWinDialogs(const std::string& winName) {
  return static_cast<int>(std::count_if(
      OpenDialogs().begin(), OpenDialogs().end(),
      [&](const std::unique_ptr<OpenDialog>& open) { return open->winName == winName; }));
}

}  // namespace duvo3
