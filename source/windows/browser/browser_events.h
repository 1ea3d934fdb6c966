// The events that windows and pages share, one sender per event: each takes what the engine
// reports for the owner's own browser, posts "Callback_" + event to the frame that listens
// for it on the owner, or takes the event's default when nobody listens. The decisions a
// listener answers later ("Continue_" + event) are held by the owner.
//
// A window and a page differ only in what the senders read of them (an EventOwner): where
// their events are addressed, where their certificate decisions are held and how a download
// without a listener is saved. Their own events (a window's close query, a page's popup that
// became a page) are in win_events.h and page_events.h.
//
// Used on the main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/browser.h"
#include "host/browser/app_events.h"
#include "host/browser/event_routing.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

// Certificate decisions held for a listener, by CertificateKey.
using HeldCertificates = std::map<std::string, std::shared_ptr<CertificateDecision>>;

// What the senders read of a window or a page, taken when its browser reports something.
struct EventOwner {
  ObjectAddress address;
  // Its own browser; null for an owner without one (tests).
  std::shared_ptr<Browser> browser;
  HeldCertificates* certificates = nullptr;
  // How a download without a listener is saved.
  DownloadSaveOptions downloads;
};

// An owner's download options.
DownloadSaveOptions OwnerDownloads(bool silentDownload, bool showDownloadDlg,
                                   const std::string& defaultDownloadPath);

// The key of a held certificate decision: one per owner's name and URL.
std::string CertificateKey(const std::string& ownerName, const std::string& url);
// Drops the held decisions without running them: nobody can answer them any more.
void DropHeldDecisions(HeldCertificates& held);

bool ListensFor(const EventOwner& owner, const char* event);
// The event to its listener; false when nobody listens.
bool SendEvent(const EventOwner& owner, const char* event, const Json::Value& items);

void SendAddressChange(const EventOwner& owner, const std::string& url);
void SendTitleChange(const EventOwner& owner, const std::string& title);
void SendStatusMessage(const EventOwner& owner, const std::string& text);
void SendFaviconUrlChange(const EventOwner& owner, const std::string& urlsText);
void SendLoadEnd(const EventOwner& owner, bool mainFrame, const std::string& frameUrl,
                 int httpStatusCode);
void SendLoadError(const EventOwner& owner, bool mainFrame, const LoadError& error,
                   const std::string& failedUrl);
void SendBeforeBrowse(const EventOwner& owner, const NavigationRequest& request);
// True when the navigation is left to the listener (the engine drops it).
bool SendOpenUrlFromTab(const EventOwner& owner, const PopupRequest& request);
// True when the popup is cancelled: a listener gets the event and the request is stashed for
// its answer.
bool SendBeforePopup(const EventOwner& owner, const PopupRequest& request);
// True when handled here: held for the listener, or saved by the owner's download options.
bool SendGetDownload(const EventOwner& owner, int browserId, const DownloadItemInfo& item,
                     const std::string& suggestedName,
                     const std::shared_ptr<DownloadControl>& control);
void SendDownloadUpdated(const EventOwner& owner, const DownloadItemInfo& item,
                         const std::shared_ptr<DownloadControl>& control);
// True when the decision is held for the listener; false refuses the certificate.
bool SendCertificateError(const EventOwner& owner, const CertificateError& error,
                          const std::shared_ptr<CertificateDecision>& decision);
void SendResourceLoadComplete(const EventOwner& owner, const ResourceLoad& load);

// A listener's answer "Continue_" + `event` for a navigation, a popup or a certificate:
// completes what its event held. False for any other event (nothing is done).
bool ContinueHeldEvent(const EventOwner& owner, const std::string& event,
                       const ObjectMessage& message);

// The shared senders as rows: the engine event of the owner's own browser (`browserId`) to the
// owner's listener; nothing for an event they have no row for.
void TakeOwnerEvent(const EventOwner& owner, int browserId, BrowserEvent& event);

// The target of one kind of owner: its own row for the event (what the kind does itself),
// else, for a browser that has an owner (OwnerOf; none: the event is dropped and nothing is
// decided), the shared senders' row (TakeOwnerEvent).
class OwnerEventTarget : public BrowserEventTarget {
 public:
  using OwnerOf = std::optional<EventOwner> (*)(const BrowserEntry& entry);
  OwnerEventTarget(OwnerOf ownerOf, std::span<const EventRow<const RoutedBrowser>> ownRows)
      : ownerOf_(ownerOf), ownRows_(ownRows) {}
  void Take(const RoutedBrowser& at, BrowserEvent& event) override;

 private:
  OwnerOf ownerOf_;
  std::span<const EventRow<const RoutedBrowser>> ownRows_;
};

}  // namespace duvo3
