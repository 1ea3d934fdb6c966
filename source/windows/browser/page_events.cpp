/*
 * Sends a page's own events through the shared senders, each built from PageEventOwner's view of
 * the page, and handles what follows when nobody takes them: an untaken close removes the page
 * from its window, and an untaken popup is recorded so it can become a page.
 */
#include "windows/browser/page_events.h"

#include "host/browser/event_sender.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_host.h"
#include "windows/browser/popups.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

EventOwner PageEventOwner(BrowserPageHost& page) {
  const PageOptions& options = page.options();
  return EventOwner{page.address(), page.browser(), &page.pendingCertificates(),
                    OwnerDownloads(options.silentDownload, options.showDownloadDlg,
                                   options.defaultDownloadPath)};
}

bool SendPageWindowClosing(BrowserPageHost& page) {
  // A true result from SendEvent leaves the page as it is; only an untaken close goes on to
  // removal.
  if (SendEvent(PageEventOwner(page), kWinEventWindowClosing, EventItems({}))) return true;
  // A page is only reached through its window, which is there while the page is.
  const std::string name = page.name();
  // The name is copied above because removing the page object may destroy the page that `page`
  // refers to.
  if (std::shared_ptr<BrowserWinHost> win = FindWin(page.winName())) RemovePageObject(*win, name);
  return true;
}

void SendPageBeforeClose(BrowserPageHost& page) {
  SendEvent(PageEventOwner(page), kWinEventBeforeClose, EventItems({}));
}

bool SendPageBeforePopup(BrowserPageHost& page, const PopupRequest& request) {
  const EventOwner owner = PageEventOwner(page);
  if (SendBeforePopup(owner, request)) return true;
  if (ListensFor(owner, kPageEventAfterPopup)) {
    RecordPagePopup(page.winName(), page.name(), request.url);
  }
  return false;
}

void SendPageAfterPopup(BrowserPageHost& page, const std::string& url, const std::string& newPageName) {
  SendEvent(PageEventOwner(page), kPageEventAfterPopup, EventItems({url, newPageName}));
}

void ContinueHostEvent(BrowserPageHost& page, const std::string& event, const ObjectMessage& message) {
  ContinueHeldEvent(PageEventOwner(page), event, message);
}

}  // namespace duvo3
