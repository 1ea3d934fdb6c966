#include "windows/browser/win_events.h"

#include <gtk/gtk.h>

#include <string_view>

#include "host/browser/app_events.h"
#include "host/browser/browser_client.h"
#include "host/browser/event_sender.h"
#include "host/browser/kind_executor.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/browser_helpers.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/app_values.h"
#include "lib/base/callback_guard.h"
#include "lib/base/text.h"
#include "lib/crypto/md5.h"
#include "windows/browser/popups.h"
#include "windows/browser/win_core.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

namespace {

EventSender& WinSender() {
  static EventSender sender(Listeners());
  return sender;
}

bool Send(const WinHost& win, const char* event, const Json::Value& items) {
  return WinSender().Send(WinObjectAddress(win.name()), event, items);
}

bool Listens(const WinHost& win, const char* event) {
  return WinSender().Listens(WinObjectAddress(win.name()), event);
}

Json::Value NoItems() { return Json::Value(Json::arrayValue); }

// The features set a position or a size.
bool PlacedByFeatures(const PopupRequest& request) {
  for (const std::optional<int>& value : {request.x, request.y, request.width, request.height}) {
    if (value) return true;
  }
  return false;
}

// The answers that complete a held decision.
using ContinueBody = void (*)(WinHost& win, const ObjectMessage& message);
struct ContinueRow {
  const char* event;
  ContinueBody body;
};

void ContinueCloseQuery(WinHost& win, const ObjectMessage&) { SendWinWindowClosing(win); }

void ContinueBeforePopup(WinHost&, const ObjectMessage&) { CreateStashedPopup(); }

void ContinueOpenUrlFromTab(WinHost& win, const ObjectMessage& message) {
  const std::string url = ArgumentText(message, 0);
  const std::string frameId = ArgumentText(message, 1);
  if (!win.browser() || win.browser()->closed()) return;
  // The engine names no frame for these navigations: an empty id is the main frame.
  if (frameId.empty()) {
    win.browser()->LoadUrl(url);
    return;
  }
  ScriptFrameChoice frame;
  frame.kind = ScriptFrameChoice::Kind::kIdentified;
  frame.identifier = frameId;
  RunScriptInFrame(win.browser(), frame, "location.href = " + JsonToText(Json::Value(url)) + ";");
}

void ContinueCertificateError(WinHost& win, const ObjectMessage& message) {
  const std::string url = ArgumentText(message, 0);
  const Json::Value& allowItem = message.Argument(1);
  const bool allow = (allowItem.isBool() && allowItem.asBool()) ||
                     (allowItem.isString() && allowItem.asString() == "true");
  auto& pending = win.pendingCertificates();
  auto found = pending.find(CertificateKey(win.name(), url));
  if (found == pending.end()) return;
  std::shared_ptr<CertificateDecision> decision = found->second;
  pending.erase(found);
  if (allow) {
    decision->Allow(url);
  } else {
    decision->Refuse();
  }
}

constexpr ContinueRow kContinueRows[] = {
    {kWinEventCloseQuery, ContinueCloseQuery},
    {kWinEventBeforePopup, ContinueBeforePopup},
    {kWinEventOpenUrlFromTab, ContinueOpenUrlFromTab},
    {kWinEventCertificateError, ContinueCertificateError},
};

}  // namespace

ObjectAddress WinObjectAddress(const std::string& name) {
  return ObjectAddress{ObjectKind::kWin, name, ""};
}

std::string CertificateKey(const std::string& winName, const std::string& url) {
  return Md5Hex(winName + "_" + url, false);
}

void SendWinCloseQuery(WinHost& win) {
  if (!Send(win, kWinEventCloseQuery, NoItems())) SendWinWindowClosing(win);
}

bool SendWinWindowClosing(WinHost& win) {
  if (!Send(win, kWinEventWindowClosing, NoItems())) CloseWin(win);
  return true;
}

void SendWinBeforeClose(WinHost& win) {
  Send(win, kWinEventBeforeClose, NoItems());
  Send(win, kWinEventClose, NoItems());
}

void SendWinAddressChange(WinHost& win, const std::string& url) {
  Send(win, kWinEventAddressChange, EventItems({url}));
}

void SendWinTitleChange(WinHost& win, const std::string& title) {
  Send(win, kWinEventTitleChange, EventItems({title}));
}

void SendWinStatusMessage(WinHost& win, const std::string& text) {
  Send(win, kWinEventStatusMessage, EventItems({text}));
}

void SendWinFaviconUrlChange(WinHost& win, const std::string& urlsText) {
  Send(win, kWinEventFaviconUrlChange, EventItems({urlsText}));
}

void SendWinLoadEnd(WinHost& win, bool mainFrame, const std::string& frameUrl,
                    int httpStatusCode) {
  Send(win, kWinEventLoadEnd, EventItems({mainFrame, frameUrl, httpStatusCode}));
}

void SendWinLoadError(WinHost& win, bool mainFrame, const LoadError& error,
                      const std::string& failedUrl) {
  Send(win, kWinEventLoadError, EventItems({mainFrame, error.code, failedUrl, error.text}));
}

void SendWinBeforeBrowse(WinHost& win, const NavigationRequest& request) {
  Send(win, kWinEventBeforeBrowse,
       EventItems({request.url, request.mainFrame, request.transitionType, request.redirect,
                   request.userGesture, request.frameId}));
}

bool SendWinOpenUrlFromTab(WinHost& win, const PopupRequest& request) {
  return Send(win, kWinEventOpenUrlFromTab,
              EventItems({request.url, request.disposition, request.userGesture, request.frameId}));
}

bool SendWinBeforePopup(WinHost& win, const PopupRequest& request) {
  if (!Listens(win, kWinEventBeforePopup)) return false;
  // Kept before the event goes: the answer may come back at once.
  StashPopup(request);
  Send(win, kWinEventBeforePopup,
       EventItems({request.url, !PlacedByFeatures(request), request.disposition}));
  return true;
}

bool SendWinGetDownload(WinHost& win, int browserId, const DownloadItemInfo& item,
                        const std::string& suggestedName,
                        const std::shared_ptr<DownloadControl>& control) {
  if (!Listens(win, kWinEventGetDownload)) {
    const WindowOptions& options = win.options();
    return SaveDownloadByOptions(
        DownloadSaveOptions{options.silentDownload, options.showDownloadDlg,
                            options.defaultDownloadPath, AnsiToUtf8(AppFolder())},
        item, suggestedName, control);
  }
  // The listener fetches the file by its own means: the download is cancelled at its first
  // update.
  Send(win, kWinEventGetDownload,
       GetDownloadItems(LastNavigations().Find(browserId), item, suggestedName));
  return true;
}

void SendWinDownloadUpdated(WinHost& win, const DownloadItemInfo& item,
                            const std::shared_ptr<DownloadControl>& control) {
  if (Listens(win, kWinEventGetDownload)) {
    if (control) control->Cancel();
    return;
  }
  Send(win, kWinEventDownloadUpdated, EventItems({JsonToText(DownloadItemRecord(item))}));
}

bool SendWinCertificateError(WinHost& win, const CertificateError& error,
                             const std::shared_ptr<CertificateDecision>& decision) {
  if (!Listens(win, kWinEventCertificateError)) return false;
  // A newer error for the same URL replaces the held one, which is never answered.
  win.pendingCertificates()[CertificateKey(win.name(), error.url)] = decision;
  const std::string serial = error.serial ? BinaryValueToText(error.serial) : std::string();
  const std::string der = error.der ? BinaryValueToText(error.der) : std::string();
  const std::string pem = error.pem ? BinaryValueToText(error.pem) : std::string();
  const std::string validFrom = error.validFrom ? BaseTimeToText(*error.validFrom) : std::string();
  const std::string validUntil =
      error.validUntil ? BaseTimeToText(*error.validUntil) : std::string();
  Send(win, kWinEventCertificateError,
       EventItems({error.url, error.code, error.subject, error.issuer, serial, validFrom,
                   validUntil, der, pem}));
  return true;
}

void SendWinResourceLoadComplete(WinHost& win, const ResourceLoad& load) {
  Send(win, kWinEventResourceLoadComplete,
       EventItems({load.url, load.status, load.httpStatusCode, CutToInt32(load.contentLength)}));
}

void ContinueWinEvent(WinHost& win, const std::string& event, const ObjectMessage& message) {
  for (const ContinueRow& row : kContinueRows) {
    if (event == row.event) {
      row.body(win, message);
      return;
    }
  }
}

}  // namespace duvo3
