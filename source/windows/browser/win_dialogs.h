// The dialogs a window's script opens, shown by this process over the window: the file
// dialog, the folder dialog and the message box. The page waits without a time-out, so every
// dialog answers its caller exactly once: with the user's choice, or with its cancel answer
// when the window goes first.
//
// Used on the main thread only.
#pragma once

#include <string>

#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

class BrowserWinHost;

// Who waits for a dialog: the answer is filed for the message's caller, who is then released.
struct DialogCaller {
  MessageSource source;
  ObjectMessage message;
};

struct FileDialogRequest {
  bool open = false;
  std::string title;
  std::string folder;
  bool several = false;
  std::string fileName;
  std::string defaultExtension;
  std::string filter;
  int filterIndex = 0;
};

// Opens the dialog and returns at once. Answers "" when cancelled, else the JSON text of the
// chosen paths (one when saving).
void ShowFileDialog(BrowserWinHost& win, const FileDialogRequest& request, DialogCaller caller);
// Answers the chosen folder, or "".
void ShowFolderDialog(BrowserWinHost& win, const std::string& title, const std::string& folder,
                      DialogCaller caller);
// A modal box kept above the others; answers the code of the button that closed it.
void ShowMessageBox(BrowserWinHost& win, const std::string& text, const std::string& caption, int type,
                    DialogCaller caller);

// Closes the dialogs open over the window, each answering its cancel answer.
void CancelWinDialogs(const std::string& winName);
// How many dialogs are open over the window.
int OpenWinDialogs(const std::string& winName);

}  // namespace duvo3
