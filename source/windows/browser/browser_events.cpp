#include "windows/browser/browser_events.h"

#include "host/browser/event_sender.h"
#include "host/browser/kind_executor.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/browser_helpers.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/text.h"
#include "lib/crypto/md5.h"
#include "windows/browser/popups.h"

namespace duvo3 {

namespace {

EventSender& OwnerSender() {
  static EventSender sender(Listeners());
  return sender;
}

// The features set a position or a size.
bool PlacedByFeatures(const PopupRequest& request) {
  for (const std::optional<int>& value : {request.x, request.y, request.width, request.height}) {
    if (value) return true;
  }
  return false;
}

// The answers that complete a held decision.
using ContinueBody = void (*)(const EventOwner& owner, const ObjectMessage& message);
struct ContinueRow {
  const char* event;
  ContinueBody body;
};

void ContinueBeforePopup(const EventOwner&, const ObjectMessage&) { CreateStashedPopup(); }

void ContinueOpenUrlFromTab(const EventOwner& owner, const ObjectMessage& message) {
  const std::string url = ArgumentText(message, 0);
  const std::string frameId = ArgumentText(message, 1);
  if (!owner.browser || owner.browser->closed()) return;
  // The engine names no frame for these navigations: an empty id is the main frame.
  if (frameId.empty()) {
    owner.browser->LoadUrl(url);
    return;
  }
  ScriptFrameChoice frame;
  frame.kind = ScriptFrameChoice::Kind::kIdentified;
  frame.identifier = frameId;
  RunScriptInFrame(owner.browser, frame, "location.href = " + JsonToText(Json::Value(url)) + ";");
}

void ContinueCertificateError(const EventOwner& owner, const ObjectMessage& message) {
  const std::string url = ArgumentText(message, 0);
  const Json::Value& allowItem = message.Argument(1);
  const bool allow = (allowItem.isBool() && allowItem.asBool()) ||
                     (allowItem.isString() && allowItem.asString() == "true");
  if (owner.certificates == nullptr) return;
  auto found = owner.certificates->find(CertificateKey(owner.address.name, url));
  if (found == owner.certificates->end()) return;
  std::shared_ptr<CertificateDecision> decision = found->second;
  owner.certificates->erase(found);
  if (allow) {
    decision->Allow(url);
  } else {
    decision->Refuse();
  }
}

constexpr ContinueRow kContinueRows[] = {
    {kWinEventBeforePopup, ContinueBeforePopup},
    {kWinEventOpenUrlFromTab, ContinueOpenUrlFromTab},
    {kWinEventCertificateError, ContinueCertificateError},
};

}  // namespace

DownloadSaveOptions OwnerDownloads(bool silentDownload, bool showDownloadDlg,
                                   const std::string& defaultDownloadPath) {
  return DownloadSaveOptions{silentDownload, showDownloadDlg, defaultDownloadPath};
}

std::string CertificateKey(const std::string& ownerName, const std::string& url) {
  return Md5Hex(ownerName + "_" + url, false);
}

void DropHeldDecisions(HeldCertificates& held) {
  // Taken out first: a decision's destructor may reach back into its owner.
  HeldCertificates dropped;
  dropped.swap(held);
}

bool ListensFor(const EventOwner& owner, const char* event) {
  return OwnerSender().Listens(owner.address, event);
}

bool SendEvent(const EventOwner& owner, const char* event, const Json::Value& items) {
  return OwnerSender().Send(owner.address, event, items);
}

void SendAddressChange(const EventOwner& owner, const std::string& url) {
  SendEvent(owner, kWinEventAddressChange, EventItems({url}));
}

void SendTitleChange(const EventOwner& owner, const std::string& title) {
  SendEvent(owner, kWinEventTitleChange, EventItems({title}));
}

void SendStatusMessage(const EventOwner& owner, const std::string& text) {
  SendEvent(owner, kWinEventStatusMessage, EventItems({text}));
}

void SendFaviconUrlChange(const EventOwner& owner, const std::string& urlsText) {
  SendEvent(owner, kWinEventFaviconUrlChange, EventItems({urlsText}));
}

void SendLoadEnd(const EventOwner& owner, bool mainFrame, const std::string& frameUrl,
                 int httpStatusCode) {
  SendEvent(owner, kWinEventLoadEnd, EventItems({mainFrame, frameUrl, httpStatusCode}));
}

void SendLoadError(const EventOwner& owner, bool mainFrame, const LoadError& error,
                   const std::string& failedUrl) {
  SendEvent(owner, kWinEventLoadError, EventItems({mainFrame, error.code, failedUrl, error.text}));
}

void SendBeforeBrowse(const EventOwner& owner, const NavigationRequest& request) {
  SendEvent(owner, kWinEventBeforeBrowse,
            EventItems({request.url, request.mainFrame, request.transitionType, request.redirect,
                        request.userGesture, request.frameId}));
}

bool SendOpenUrlFromTab(const EventOwner& owner, const PopupRequest& request) {
  return SendEvent(owner, kWinEventOpenUrlFromTab,
                   EventItems({request.url, request.disposition, request.userGesture,
                               request.frameId}));
}

bool SendBeforePopup(const EventOwner& owner, const PopupRequest& request) {
  if (!ListensFor(owner, kWinEventBeforePopup)) return false;
  // Kept before the event goes: the answer may come back at once.
  StashPopup(request);
  SendEvent(owner, kWinEventBeforePopup,
            EventItems({request.url, !PlacedByFeatures(request), request.disposition}));
  return true;
}

bool SendGetDownload(const EventOwner& owner, int browserId, const DownloadItemInfo& item,
                     const std::string& suggestedName,
                     const std::shared_ptr<DownloadControl>& control) {
  if (!ListensFor(owner, kWinEventGetDownload)) {
    return SaveDownloadByOptions(owner.downloads, item, suggestedName, control);
  }
  // The listener fetches the file by its own means: the download is cancelled at its first
  // update.
  SendEvent(owner, kWinEventGetDownload,
            GetDownloadItems(LastNavigations().Find(browserId), item, suggestedName));
  return true;
}

void SendDownloadUpdated(const EventOwner& owner, const DownloadItemInfo& item,
                         const std::shared_ptr<DownloadControl>& control) {
  if (ListensFor(owner, kWinEventGetDownload)) {
    if (control) control->Cancel();
    return;
  }
  SendEvent(owner, kWinEventDownloadUpdated, EventItems({JsonToText(DownloadItemRecord(item))}));
}

bool SendCertificateError(const EventOwner& owner, const CertificateError& error,
                          const std::shared_ptr<CertificateDecision>& decision) {
  if (owner.certificates == nullptr || !ListensFor(owner, kWinEventCertificateError)) {
    return false;
  }
  // A newer error for the same URL replaces the held one, which is never answered.
  (*owner.certificates)[CertificateKey(owner.address.name, error.url)] = decision;
  const std::string serial = error.serial ? BinaryValueToText(error.serial) : std::string();
  const std::string der = error.der ? BinaryValueToText(error.der) : std::string();
  const std::string pem = error.pem ? BinaryValueToText(error.pem) : std::string();
  const std::string validFrom = error.validFrom ? BaseTimeToText(*error.validFrom) : std::string();
  const std::string validUntil =
      error.validUntil ? BaseTimeToText(*error.validUntil) : std::string();
  SendEvent(owner, kWinEventCertificateError,
            EventItems({error.url, error.code, error.subject, error.issuer, serial, validFrom,
                        validUntil, der, pem}));
  return true;
}

void SendResourceLoadComplete(const EventOwner& owner, const ResourceLoad& load) {
  SendEvent(owner, kWinEventResourceLoadComplete,
            EventItems({load.url, load.status, load.httpStatusCode,
                        CutToInt32(load.contentLength)}));
}

bool ContinueHeldEvent(const EventOwner& owner, const std::string& event,
                       const ObjectMessage& message) {
  for (const ContinueRow& row : kContinueRows) {
    if (event == row.event) {
      row.body(owner, message);
      return true;
    }
  }
  return false;
}

void OwnerBrowserEvents::OnAddressChange(const BrowserEntry& entry,
                                         const std::shared_ptr<Browser>&,
                                         const std::string& url) {
  if (auto owner = OwnerOf(entry)) SendAddressChange(*owner, url);
}

void OwnerBrowserEvents::OnTitleChange(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                       const std::string& title) {
  if (auto owner = OwnerOf(entry)) SendTitleChange(*owner, title);
}

void OwnerBrowserEvents::OnFaviconUrlChange(const BrowserEntry& entry,
                                            const std::shared_ptr<Browser>&,
                                            const std::string& urlsText) {
  if (auto owner = OwnerOf(entry)) SendFaviconUrlChange(*owner, urlsText);
}

void OwnerBrowserEvents::OnStatusMessage(const BrowserEntry& entry,
                                         const std::shared_ptr<Browser>&,
                                         const std::string& text) {
  if (auto owner = OwnerOf(entry)) SendStatusMessage(*owner, text);
}

bool OwnerBrowserEvents::OnGetDownload(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                       const DownloadItemInfo& item,
                                       const std::string& suggestedName,
                                       const std::shared_ptr<DownloadControl>& control) {
  auto owner = OwnerOf(entry);
  return owner && SendGetDownload(*owner, entry.browserId, item, suggestedName, control);
}

void OwnerBrowserEvents::OnDownloadUpdated(const BrowserEntry& entry,
                                           const std::shared_ptr<Browser>&,
                                           const DownloadItemInfo& item,
                                           const std::shared_ptr<DownloadControl>& control) {
  if (auto owner = OwnerOf(entry)) SendDownloadUpdated(*owner, item, control);
}

void OwnerBrowserEvents::OnLoadEnd(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                   bool mainFrame, const std::string& frameUrl,
                                   int httpStatusCode) {
  if (auto owner = OwnerOf(entry)) SendLoadEnd(*owner, mainFrame, frameUrl, httpStatusCode);
}

void OwnerBrowserEvents::OnLoadError(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                     bool mainFrame, const LoadError& error,
                                     const std::string& failedUrl, const std::string&) {
  if (auto owner = OwnerOf(entry)) SendLoadError(*owner, mainFrame, error, failedUrl);
}

bool OwnerBrowserEvents::OnBeforeBrowse(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                        const NavigationRequest& request) {
  if (auto owner = OwnerOf(entry)) SendBeforeBrowse(*owner, request);
  return false;
}

bool OwnerBrowserEvents::OnOpenUrlFromTab(const BrowserEntry& entry,
                                          const std::shared_ptr<Browser>&,
                                          const PopupRequest& request) {
  auto owner = OwnerOf(entry);
  return owner && SendOpenUrlFromTab(*owner, request);
}

bool OwnerBrowserEvents::OnBeforePopup(const BrowserEntry& entry, const std::shared_ptr<Browser>&,
                                       const PopupRequest& request) {
  auto owner = OwnerOf(entry);
  return owner && SendBeforePopup(*owner, request);
}

bool OwnerBrowserEvents::OnCertificateError(const BrowserEntry& entry,
                                            const std::shared_ptr<Browser>&,
                                            const CertificateError& error,
                                            const std::shared_ptr<CertificateDecision>& decision) {
  auto owner = OwnerOf(entry);
  return owner && SendCertificateError(*owner, error, decision);
}

void OwnerBrowserEvents::OnResourceLoadComplete(const BrowserEntry& entry,
                                                const std::shared_ptr<Browser>&,
                                                const ResourceLoad& load) {
  if (auto owner = OwnerOf(entry)) SendResourceLoadComplete(*owner, load);
}

}  // namespace duvo3
