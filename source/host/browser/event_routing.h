// Where the engine's events of a browser go: the object that owns the browser ("app", "win"
// or "page", from the browser list) raises them as script events, and a few decisions are
// taken here for every browser (zoom of outside pages, console messages to the application
// log, the developer-tools page, proxy credentials, the record of the last navigation).
//
// Everything runs on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/browser.h"
#include "host/startup/browser_list.h"

namespace duvo3 {

// The engine's developer-tools front end; only developer mode may show it.
inline constexpr const char* kDevToolsFrontEndUrl =
    "resource:///org/webkit/inspector/UserInterface/Main.html";
// Pages of the application keep the zoom level they have.
inline constexpr const char* kAppUrlMarker = "duvo-app://";
inline constexpr const char* kAppSchemeName = "duvo-app";

// The event senders of one kind of browser owner. Defaults do nothing and decide nothing, so
// a kind implements only what it raises.
class BrowserEventTarget {
 public:
  virtual ~BrowserEventTarget() = default;
  virtual void OnAddressChange(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                               const std::string& url) {}
  virtual void OnTitleChange(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                             const std::string& title) {}
  virtual void OnFaviconUrlChange(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                                  const std::string& urlsText) {}
  virtual void OnStatusMessage(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                               const std::string& text) {}
  virtual bool OnGetDownload(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                             const DownloadItemInfo& item, const std::string& suggestedName,
                             const std::shared_ptr<DownloadControl>& control) {
    return false;
  }
  virtual void OnDownloadUpdated(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                                 const DownloadItemInfo& item,
                                 const std::shared_ptr<DownloadControl>& control) {}
  virtual void OnLoadEnd(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                         bool mainFrame, const std::string& frameUrl, int httpStatusCode) {}
  virtual void OnLoadError(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                           bool mainFrame, const LoadError& error, const std::string& failedUrl,
                           const std::string& frameUrl) {}
  // True cancels the navigation.
  virtual bool OnBeforeBrowse(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                              const NavigationRequest& request) {
    return false;
  }
  // True takes a navigation meant for a new browser over (it is dropped).
  virtual bool OnOpenUrlFromTab(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                                const PopupRequest& request) {
    return false;
  }
  // True cancels the popup.
  virtual bool OnBeforePopup(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                             const PopupRequest& request) {
    return false;
  }
  // True when `decision` is answered later; false refuses the certificate.
  virtual bool OnCertificateError(const BrowserEntry& entry, const std::shared_ptr<Browser>& browser,
                                  const CertificateError& error,
                                  const std::shared_ptr<CertificateDecision>& decision) {
    return false;
  }
  virtual void OnResourceLoadComplete(const BrowserEntry& entry,
                                      const std::shared_ptr<Browser>& browser,
                                      const ResourceLoad& load) {}
  // The owner's `url` option follows the browser's address.
  virtual void SetUrlOption(const BrowserEntry& entry, const std::string& url) {}
  // The owner's `zoomLevel` option, for kinds that have one.
  virtual std::optional<double> ZoomLevelOption(const BrowserEntry& entry) { return std::nullopt; }
};

// Sets the senders of a browser type ("win", "page"); "app" is bound from the start to the
// application's senders. An empty pointer removes a binding.
void SetBrowserEventTarget(const std::string& type, std::shared_ptr<BrowserEventTarget> target);

// The routing of each engine callback; `browserId` is looked up in the browser list and
// `browser` may be null (tests).
void RouteAddressChange(int browserId, const std::shared_ptr<Browser>& browser, const std::string& url);
void RouteTitleChange(int browserId, const std::shared_ptr<Browser>& browser, const std::string& title);
void RouteFaviconUrlChange(int browserId, const std::shared_ptr<Browser>& browser,
                           const std::vector<std::string>& urls);
void RouteStatusMessage(int browserId, const std::shared_ptr<Browser>& browser, const std::string& text);
bool RouteBeforeDownload(int browserId, const std::shared_ptr<Browser>& browser,
                         const DownloadItemInfo& item, const std::string& suggestedName,
                         const std::shared_ptr<DownloadControl>& control);
void RouteDownloadUpdated(int browserId, const std::shared_ptr<Browser>& browser,
                          const DownloadItemInfo& item,
                          const std::shared_ptr<DownloadControl>& control);
void RouteLoadEnd(int browserId, const std::shared_ptr<Browser>& browser, const std::string& url,
                  int httpStatusCode);
void RouteLoadError(int browserId, const std::shared_ptr<Browser>& browser, const LoadError& error,
                    const std::string& failedUrl, const std::string& frameUrl);
bool RouteOpenUrlFromTab(int browserId, const std::shared_ptr<Browser>& browser,
                         const PopupRequest& request);
bool RouteBeforePopup(int browserId, const std::shared_ptr<Browser>& browser,
                      const PopupRequest& request);
bool RouteCertificateError(int browserId, const std::shared_ptr<Browser>& browser,
                           const CertificateError& error,
                           const std::shared_ptr<CertificateDecision>& decision);
void RouteResourceLoadComplete(int browserId, const std::shared_ptr<Browser>& browser,
                               const ResourceLoad& load);

// A text that reached a host window by copy data (a second start's command line, a text sent
// by another application): the application's "OnProcessMessage", with the text up to its
// first NUL.
void RouteCopyData(const std::string& data);
// Makes RouteCopyData the hidden main window's handler of copy data; the program's start
// calls it (InstallAppMessageExecutor), a program may set another handler afterwards.
void InstallCopyDataDefault();

// Own logic.
// True when a main-frame load of `url` should get its owner's zoom level.
bool TakesOwnerZoom(const std::string& url);
void HandleLoadStart(int browserId, const std::shared_ptr<Browser>& browser, const std::string& url);
// In developer mode, the message goes to the application log under the browser's kind and
// name (both empty for a browser the host did not list). Always false.
bool HandleConsoleMessage(int browserId, int level, const std::string& message,
                          const std::string& source, int line);
// True cancels the navigation. The developer-tools page outside developer mode closes the
// browser; every other navigation is routed and then recorded as the browser's last one.
bool HandleBeforeBrowse(int browserId, const std::shared_ptr<Browser>& browser,
                        const NavigationRequest& request);
// Proxy challenges get the configured proxy credentials once; a retry and everything else
// get none.
bool HandleAuthCredentials(const AuthChallenge& challenge, const std::shared_ptr<AuthCallback>& callback);

}  // namespace duvo3
