// The window's events: one sender per event, each taking what the engine (or the window
// system) reports for a window's own browser. A sender posts "Callback_" + event to the page
// that listens for it on the window, or takes the event's default when nobody listens. The
// decisions a listener answers later ("Continue_" + event) are held by the window.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/browser.h"
#include "lib/messaging/object_message.h"

namespace duvo3 {

class WinHost;

ObjectAddress WinObjectAddress(const std::string& name);

// The window system asks to close the window: the listener decides, or, without one, the
// closing goes on as OnWindowClosing.
void SendWinCloseQuery(WinHost& win);
// The closing itself: a listener holds it (its script closes the window when it wants);
// without one the window closes now. Always true: the close is the window's business.
bool SendWinWindowClosing(WinHost& win);
// The window's browser has gone: "OnBeforeClose", then "OnClose", each to its listener.
void SendWinBeforeClose(WinHost& win);

void SendWinAddressChange(WinHost& win, const std::string& url);
void SendWinTitleChange(WinHost& win, const std::string& title);
void SendWinStatusMessage(WinHost& win, const std::string& text);
void SendWinFaviconUrlChange(WinHost& win, const std::string& urlsText);
void SendWinLoadEnd(WinHost& win, bool mainFrame, const std::string& frameUrl, int httpStatusCode);
void SendWinLoadError(WinHost& win, bool mainFrame, const LoadError& error,
                      const std::string& failedUrl);
void SendWinBeforeBrowse(WinHost& win, const NavigationRequest& request);
// True when the navigation is left to the listener (the engine drops it).
bool SendWinOpenUrlFromTab(WinHost& win, const PopupRequest& request);
// True when the popup is cancelled: a listener gets the event and the request is kept for
// its answer.
bool SendWinBeforePopup(WinHost& win, const PopupRequest& request);
// True when handled here: held for the listener, or saved by the window's download options.
bool SendWinGetDownload(WinHost& win, int browserId, const DownloadItemInfo& item,
                        const std::string& suggestedName,
                        const std::shared_ptr<DownloadControl>& control);
void SendWinDownloadUpdated(WinHost& win, const DownloadItemInfo& item,
                            const std::shared_ptr<DownloadControl>& control);
// True when the decision is held for the listener; false refuses the certificate.
bool SendWinCertificateError(WinHost& win, const CertificateError& error,
                             const std::shared_ptr<CertificateDecision>& decision);
void SendWinResourceLoadComplete(WinHost& win, const ResourceLoad& load);

// The key of a held certificate decision: one per window and URL.
std::string CertificateKey(const std::string& winName, const std::string& url);

// A listener's answer "Continue_" + `event` (its listener still exists): completes the held
// decision. An event that holds nothing does nothing.
void ContinueWinEvent(WinHost& win, const std::string& event, const ObjectMessage& message);

}  // namespace duvo3
