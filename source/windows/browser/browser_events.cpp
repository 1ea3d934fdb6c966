#include "windows/browser/browser_events.h"

#include "host/browser/event_sender.h"
#include "host/browser/kind_executor.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/browser_helpers.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "lib/base/text.h"
#include "lib/crypto/md5.h"
#include "windows/browser/popups.h"

namespace duvo3 {

namespace {

// Made for each use: the listener table is the running browser process context's, which a
// sender kept from an earlier context would outlive.
EventSender OwnerSender() { return EventSender(Listeners()); }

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

// The decision's row: a window's and a page's decisions carry the same items.
RequestItems DecisionItems(const EventOwner& owner, const ObjectMessage& message) {
  return {owner.address.kind == ObjectKind::kPage ? PageRequests() : WinRequests(), message};
}

void ContinueOpenUrlFromTab(const EventOwner& owner, const ObjectMessage& message) {
  const RequestItems in = DecisionItems(owner, message);
  const std::string url = in.Text("url");
  const std::string frameId = in.Text("frameId");
  if (!owner.browser || owner.browser->closed()) return;
  // The engine names no frame for these navigations: an empty id is the main frame.
  if (frameId.empty()) {
    // On behalf of the document that asked for it: its server's redirect into the
    // application's pages must be judged by that document, not as the host's own load.
    owner.browser->LoadUrl(url, owner.browser->TakeOpenUrlStarter(url));
    return;
  }
  ScriptFrameChoice frame;
  frame.kind = ScriptFrameChoice::Kind::kIdentified;
  frame.identifier = frameId;
  RunScriptInFrame(owner.browser, frame, "location.href = " + JsonToText(Json::Value(url)) + ";");
}

void ContinueCertificateError(const EventOwner& owner, const ObjectMessage& message) {
  const RequestItems in = DecisionItems(owner, message);
  const std::string url = in.Text("url");
  const Json::Value& allowItem = in.Value("allow");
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
  if (!load.measureReceived) {
    SendEvent(owner, kWinEventResourceLoadComplete,
              EventItems({load.url, load.status, load.httpStatusCode,
                          CutToInt32(load.contentLength)}));
    return;
  }
  // The length that arrived is measured by a copy of the data: only for a listener, whom the
  // event then reaches a moment later (if it still listens).
  if (!ListensFor(owner, kWinEventResourceLoadComplete)) return;
  load.measureReceived([address = owner.address, url = load.url, status = load.status,
                        code = load.httpStatusCode](std::int64_t received) {
    SendEvent(EventOwner{address}, kWinEventResourceLoadComplete,
              EventItems({url, status, code, CutToInt32(received)}));
  });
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

namespace {

// An owner and its own browser, as the shared rows get them.
struct OwnerAt {
  const EventOwner& owner;
  int browserId;
};

// Navigations are only reported: none is cancelled.
constexpr EventRow<const OwnerAt> kOwnerEvents[] = {
    {BrowserEventKind::kAddressChange,
     [](const OwnerAt& at, BrowserEvent& event) { SendAddressChange(at.owner, event.Text()); }},
    {BrowserEventKind::kTitleChange,
     [](const OwnerAt& at, BrowserEvent& event) { SendTitleChange(at.owner, event.Text()); }},
    {BrowserEventKind::kFaviconUrlChange,
     [](const OwnerAt& at, BrowserEvent& event) {
       SendFaviconUrlChange(at.owner, FaviconUrlsText(event.Get<std::vector<std::string>>()));
     }},
    {BrowserEventKind::kStatusMessage,
     [](const OwnerAt& at, BrowserEvent& event) { SendStatusMessage(at.owner, event.Text()); }},
    {BrowserEventKind::kBeforeDownload,
     [](const OwnerAt& at, BrowserEvent& event) {
       const DownloadEvent& download = event.Get<DownloadEvent>();
       event.taken = SendGetDownload(at.owner, at.browserId, download.item,
                                     download.suggestedName, event.download);
     }},
    {BrowserEventKind::kDownloadUpdated,
     [](const OwnerAt& at, BrowserEvent& event) {
       SendDownloadUpdated(at.owner, event.Get<DownloadEvent>().item, event.download);
     }},
    {BrowserEventKind::kLoadComplete,
     [](const OwnerAt& at, BrowserEvent& event) {
       const LoadEnd& end = event.Get<LoadEnd>();
       SendLoadEnd(at.owner, true, end.url, end.httpStatusCode);
     }},
    {BrowserEventKind::kFrameLoadComplete,
     [](const OwnerAt& at, BrowserEvent& event) {
       const LoadEnd& end = event.Get<LoadEnd>();
       SendLoadEnd(at.owner, false, end.url, end.httpStatusCode);
     }},
    {BrowserEventKind::kLoadError,
     [](const OwnerAt& at, BrowserEvent& event) {
       const FailedLoad& failed = event.Get<FailedLoad>();
       SendLoadError(at.owner, true, failed.error, failed.failedUrl);
     }},
    {BrowserEventKind::kFrameLoadError,
     [](const OwnerAt& at, BrowserEvent& event) {
       const FailedLoad& failed = event.Get<FailedLoad>();
       SendLoadError(at.owner, false, failed.error, failed.failedUrl);
     }},
    // Told once the frame it went to shows, which the engine's decision does not say.
    {BrowserEventKind::kNavigationPlaced,
     [](const OwnerAt& at, BrowserEvent& event) {
       SendBeforeBrowse(at.owner, event.Get<NavigationRequest>());
     }},
    {BrowserEventKind::kOpenUrlFromTab,
     [](const OwnerAt& at, BrowserEvent& event) {
       event.taken = SendOpenUrlFromTab(at.owner, event.Get<PopupRequest>());
     }},
    {BrowserEventKind::kBeforePopup,
     [](const OwnerAt& at, BrowserEvent& event) {
       event.taken = SendBeforePopup(at.owner, event.Get<PopupRequest>());
     }},
    {BrowserEventKind::kCertificateError,
     [](const OwnerAt& at, BrowserEvent& event) {
       event.taken =
           SendCertificateError(at.owner, event.Get<CertificateError>(), event.certificate);
     }},
    {BrowserEventKind::kResourceLoadComplete,
     [](const OwnerAt& at, BrowserEvent& event) {
       SendResourceLoadComplete(at.owner, event.Get<ResourceLoad>());
     }},
};

}  // namespace

void TakeOwnerEvent(const EventOwner& owner, int browserId, BrowserEvent& event) {
  const OwnerAt at{owner, browserId};
  RunEventRow<const OwnerAt>(kOwnerEvents, at, event);
}

void OwnerEventTarget::Take(const RoutedBrowser& at, BrowserEvent& event) {
  if (RunEventRow(ownRows_, at, event)) return;
  if (std::optional<EventOwner> owner = ownerOf_(at.entry)) {
    TakeOwnerEvent(*owner, at.entry.browserId, event);
  }
}

}  // namespace duvo3
