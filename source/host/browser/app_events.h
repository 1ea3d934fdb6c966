// The application's own part of its events: each method takes one occurrence in the host (an
// engine callback of the application browser, a text sent to a host window, a download found
// by an IE page), turns it into the event's items and hands them to the EventSender, or does
// the default of that event when nobody listens.
//
// Used on the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <json/json.h>

#include "engine/browser.h"
#include "host/browser/event_sender.h"
#include "host/browser/listeners.h"
#include "host/browser/navigation_records.h"
#include "host/common/protocol/app_protocol.h"
#include "lib/base/files.h"

namespace duvo3 {

// "Name: value" lines joined by CR LF, the last line ending in CR alone (the final character
// of the joined text is dropped); empty for no headers.
std::string NavigationHeaderText(const std::multimap<std::string, std::string>& headers);

// The download's record as the "OnDownloadUpdated" listener gets it.
Json::Value DownloadItemRecord(const DownloadItemInfo& item);

// The owner's download options that decide a download nobody listens for.
struct DownloadSaveOptions {
  bool silentDownload = false;
  bool showDownloadDlg = false;
  // Without one the files go to UserDownloadFolder(): never to the application's folder,
  // where a page's download would become the application's code.
  std::string defaultDownloadPath;
};

// A download without a listener: false leaves it to the engine (not silent); otherwise it is
// continued with the engine's dialog, or saved under DownloadTargetPath (a free name beside it
// when that is taken), or cancelled for a name that leaves nothing to save under; true.
bool SaveDownloadByOptions(const DownloadSaveOptions& options, const DownloadItemInfo& item,
                           const std::string& suggestedName,
                           const std::shared_ptr<DownloadControl>& control);

// The "OnGetDownload" items: URL, suggested name, MIME type, total bytes (low 32 bits), and
// the last navigation's method, header text, "" and body.
Json::Value GetDownloadItems(const NavigationRecord& navigation, const DownloadItemInfo& item,
                             const std::string& suggestedName);

class AppEventSender {
 public:
  // Ends the whole application; it is given by the code that owns shutdown.
  using Shutdown = std::function<void(const std::shared_ptr<Browser>& browser)>;

  explicit AppEventSender(ListenerTable& listeners, NavigationRecords& navigations)
      : sender_(listeners), navigations_(navigations) {}

  void SetShutdown(Shutdown shutdown) { shutdown_ = std::move(shutdown); }

  void OnProcessMessage(const std::shared_ptr<Browser>& browser, const std::string& text);
  // Always true: with a listener the script decides, without one the application ends.
  bool OnWindowClosing(const std::shared_ptr<Browser>& browser);
  void OnBeforeClose(const std::shared_ptr<Browser>& browser);
  void OnFaviconUrlChange(const std::shared_ptr<Browser>& browser, const std::string& urlsText);
  void OnLoadEnd(const std::shared_ptr<Browser>& browser, bool mainFrame, const std::string& frameUrl,
                 int httpStatusCode);
  // The event carries the frame's URL (not the failed one) and no error text.
  void OnLoadError(const std::shared_ptr<Browser>& browser, bool mainFrame, int errorCode,
                   const std::string& errorText, const std::string& failedUrl,
                   const std::string& frameUrl);
  void OnAddressChange(const std::shared_ptr<Browser>& browser, bool mainFrame, const std::string& url);
  void OnTitleChange(const std::shared_ptr<Browser>& browser, const std::string& title);
  void OnStatusMessage(const std::shared_ptr<Browser>& browser, const std::string& text);
  // True when the download is handled here (sent to the listener, or continued or cancelled
  // by the manifest's settings); false leaves it to the engine. `browserId` names the browser
  // whose last navigation the event reports.
  bool OnGetDownload(int browserId, const std::shared_ptr<Browser>& browser,
                     const DownloadItemInfo& item, const std::string& suggestedName,
                     const std::shared_ptr<DownloadControl>& control);
  void OnDownloadUpdated(const std::shared_ptr<Browser>& browser, const DownloadItemInfo& item,
                         const std::shared_ptr<DownloadControl>& control);
  // The IE page's name, its window's name, URL, file name, method, request headers, cookie and
  // POST body. True when a listener took the event.
  bool OnGetIEDownload(const std::string& pageName, const std::string& windowName,
                       const std::string& url, const std::string& fileName,
                       const std::string& method, const std::string& headers,
                       const std::string& cookie, const std::string& postData);

 private:
  bool Listens(const std::string& event) const;
  bool Send(const std::string& event, const Json::Value& items);

  EventSender sender_;
  NavigationRecords& navigations_;
  Shutdown shutdown_;
};

// The senders of this process, on Listeners() and LastNavigations().
AppEventSender& AppEvents();

}  // namespace duvo3
