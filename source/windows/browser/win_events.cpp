/*
 * Sends the window's own events through the shared senders, each with an EventOwner built fresh
 * from the window, and takes the event's default step when SendEvent reports that nobody took it.
 * The close runs as a chain: a close query nobody takes falls through to the closing event, and a
 * closing nobody takes closes the window at once.
 */
#include "windows/browser/win_events.h"

#include "host/browser/event_sender.h"
#include "host/common/protocol/win_protocol.h"
#include "windows/browser/tab_windows.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

ObjectAddress WinObjectAddress(const std::string& name) {
  return ObjectAddress{ObjectKind::kWin, name, ""};
}

EventOwner WinEventOwner(BrowserWinHost& win) {
  const WindowOptions& options = win.options();
  return EventOwner{win.address(), win.browser(), &win.pendingCertificates(),
                    OwnerDownloads(options.silentDownload, options.showDownloadDlg,
                                   options.defaultDownloadPath)};
}

void SendWinCloseQuery(BrowserWinHost& win) {
  if (!SendEvent(WinEventOwner(win), kWinEventCloseQuery, EventItems({}))) {
    SendWinWindowClosing(win);
  }
}

bool SendWinWindowClosing(BrowserWinHost& win) {
  if (!SendEvent(WinEventOwner(win), kWinEventWindowClosing, EventItems({}))) CloseWin(win);
  return true;
}

void SendWinBeforeClose(BrowserWinHost& win) {
  const EventOwner owner = WinEventOwner(win);
  SendEvent(owner, kWinEventBeforeClose, EventItems({}));
  SendEvent(owner, kWinEventClose, EventItems({}));
}

bool SendWinBeforePopup(BrowserWinHost& win, const PopupRequest& request) {
  // The || stops at the shared sender: once it reports the popup taken, no tab is opened for it.
  return SendBeforePopup(WinEventOwner(win), request) ||
         OpenTabForWin(win, request.url, request.starter);
}

void ContinueHostEvent(BrowserWinHost& win, const std::string& event, const ObjectMessage& message) {
  // A close query holds nothing to complete: the listener's answer carries the close on to the
  // closing event, which may again be held by a listener.
  if (event == kWinEventCloseQuery) {
    SendWinWindowClosing(win);
    return;
  }
  ContinueHeldEvent(WinEventOwner(win), event, message);
}

}  // namespace duvo3
