/*
 * Turns the application browser's engine callbacks, texts sent to a host window and IE downloads
 * into "app" events. Each handler builds the event's items and passes them to Send, which hands
 * them to the EventSender under the application's address; Listens asks that same sender whether
 * the event has a listener. Where nobody listens, a handler does the default instead:
 * OnWindowClosing calls the bound shutdown, and OnGetDownload saves by the owner's options.
 * OnGetDownload and OnDownloadUpdated work as a pair: while an "OnGetDownload" listener exists,
 * downloads are sent to it and then cancelled at their next update. AppEvents creates the single
 * sender lazily, in the browser process context.
 */
#include "host/browser/app_events.h"

#include "host/startup/app_info.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

// The body as text stops at its first NUL, as a C string would.
std::string BodyText(const std::string& body) { return body.substr(0, body.find('\0')); }

}  // namespace

// Walks the multimap in key order, so lines come sorted by name and a repeated name gets a line
// for each value; e.g. {Accept: a, Host: h} gives "Accept: a\r\nHost: h\r".
std::string NavigationHeaderText(const std::multimap<std::string, std::string>& headers) {
  std::string text;
  for (const auto& [name, value] : headers) {
    text += name;
    text += ": ";
    text += value;
    text += "\r\n";
  }
  // The guard matters: pop_back on an empty string is undefined, and no headers must give an empty
  // text.
  if (!text.empty()) text.pop_back();
  return text;
}

Json::Value DownloadItemRecord(const DownloadItemInfo& item) {
  Json::Value record(Json::objectValue);
  record["id"] = Json::UInt(item.id);
  record["isValid"] = item.isValid;
  // The flags are tested in order and the first true one wins: an item both complete and canceled
  // reports 2, and one with none of the three set reports 0.
  record["state"] = item.inProgress ? 1 : item.complete ? 2 : item.canceled ? 3 : 0;
  record["fullPath"] = item.fullPath;
  record["url"] = item.url;
  record["originalUrl"] = item.originalUrl;
  // Byte counts and speed go in as 64-bit integers, so sizes past 4 GiB survive in the record.
  record["receivedBytes"] = Json::Int64(item.receivedBytes);
  record["totalBytes"] = Json::Int64(item.totalBytes);
  record["percentComplete"] = item.percentComplete;
  record["currentSpeed"] = Json::Int64(item.currentSpeed);
  record["suggestedFileName"] = item.suggestedFileName;
  record["mimeType"] = item.mimeType;
  record["contentDisposition"] = item.contentDisposition;
  return record;
}

bool AppEventSender::Listens(const std::string& event) const {
  return sender_.Listens(ObjectAddress::App(), event);
}

bool AppEventSender::Send(const std::string& event, const Json::Value& items) {
  return sender_.Send(ObjectAddress::App(), event, items);
}

void AppEventSender::OnProcessMessage(const std::shared_ptr<Browser>&, const std::string& text) {
  Send(kEventProcessMessage, EventItems({text}));
}

bool AppEventSender::OnWindowClosing(const std::shared_ptr<Browser>& browser) {
  // When Send reports the event not taken and a shutdown is bound, the application ends through
  // it; the engine gets true either way.
  if (!Send(kEventWindowClosing, Json::Value(Json::arrayValue)) && shutdown_) shutdown_(browser);
  return true;
}

void AppEventSender::OnBeforeClose(const std::shared_ptr<Browser>&) {
  Send(kEventBeforeClose, Json::Value(Json::arrayValue));
  // Both events go out, BeforeClose first, each with empty items.
  Send(kEventClose, Json::Value(Json::arrayValue));
}

void AppEventSender::OnFaviconUrlChange(const std::shared_ptr<Browser>&,
                                        const std::string& urlsText) {
  Send(kEventFaviconUrlChange, EventItems({urlsText}));
}

void AppEventSender::OnLoadEnd(const std::shared_ptr<Browser>&, bool mainFrame,
                               const std::string& frameUrl, int httpStatusCode) {
  Send(kEventLoadEnd, EventItems({mainFrame, frameUrl, httpStatusCode}));
}

void AppEventSender::OnLoadError(const std::shared_ptr<Browser>&, bool mainFrame, int errorCode,
                                 const std::string&, const std::string&,
                                 const std::string& frameUrl) {
  Send(kEventLoadError, EventItems({mainFrame, errorCode, frameUrl}));
}

void AppEventSender::OnAddressChange(const std::shared_ptr<Browser>&, bool mainFrame,
                                     const std::string& url) {
  // Subframe address changes send nothing; only the main frame's URL reaches the listener.
  if (mainFrame) Send(kEventAddressChange, EventItems({url}));
}

void AppEventSender::OnTitleChange(const std::shared_ptr<Browser>&, const std::string& title) {
  Send(kEventTitleChange, EventItems({title}));
}

void AppEventSender::OnStatusMessage(const std::shared_ptr<Browser>&, const std::string& text) {
  Send(kEventStatusMessage, EventItems({text}));
}

// BodyText cuts the posted body at its first NUL, or keeps it whole when there is none: "a=1\0xyz"
// becomes "a=1". The seventh item is always an empty string.
Json::Value GetDownloadItems(const NavigationRecord& navigation, const DownloadItemInfo& item,
                             const std::string& suggestedName) {
  // The body is that of a posted form (its first element); "" for any other navigation.
  return EventItems({item.url, suggestedName, item.mimeType, CutToInt32(item.totalBytes),
                navigation.method, NavigationHeaderText(navigation.headers), std::string(),
                navigation.postData ? BodyText(*navigation.postData) : std::string()});
}

bool SaveDownloadByOptions(const DownloadSaveOptions& options, const DownloadItemInfo& item,
                           const std::string& suggestedName,
                           const std::shared_ptr<DownloadControl>& control) {
  // The checks run in order: not silent leaves the download to the engine, a null control is
  // reported as handled with nothing done, and the dialog option outranks any default path.
  if (!options.silentDownload) return false;
  if (!control) return true;
  if (options.showDownloadDlg) {
    // The engine's own full path is kept, and the true flag is passed only in this dialog case.
    control->Continue(item.fullPath, true);
    return true;
  }
  const std::string folder =
      options.defaultDownloadPath.empty() ? UserDownloadFolder() : options.defaultDownloadPath;
  std::optional<std::string> target = DownloadTargetPath(folder, suggestedName);
  if (!target) {
    // A name that would save outside the folder, or under no name at all.
    control->Cancel();
    return true;
  }
  // The checked target goes through NormalizeUtf8 before the engine continues with it, with false
  // for the dialog.
  control->Continue(NormalizeUtf8(*target), false);
  return true;
}

bool AppEventSender::OnGetDownload(int browserId, const std::shared_ptr<Browser>&,
                                   const DownloadItemInfo& item, const std::string& suggestedName,
                                   const std::shared_ptr<DownloadControl>& control) {
  // Without a listener the process's AppInfo supplies the options on every call, so a change to it
  // applies to the next download.
  if (!Listens(kEventGetDownload)) {
    const AppInfo& info = BrowserProcess().app_info;
    return SaveDownloadByOptions(
        DownloadSaveOptions{info.silentDownload, info.showDownloadDlg, info.defaultDownloadPath},
        item, suggestedName, control);
  }
  // The listener fetches the file by its own means; the engine's download is never
  // continued, and its first update cancels it.
  Send(kEventGetDownload, GetDownloadItems(navigations_.Find(browserId), item, suggestedName));
  // True whether or not Send delivered, so the engine never handles the download itself while the
  // listener is registered.
  return true;
}

void AppEventSender::OnDownloadUpdated(const std::shared_ptr<Browser>&, const DownloadItemInfo& item,
                                       const std::shared_ptr<DownloadControl>& control) {
  // This repeats OnGetDownload's test at update time: a listener registered after a download began
  // also cancels that download at its next update, and no update event is sent meanwhile.
  if (Listens(kEventGetDownload)) {
    if (control) control->Cancel();
    return;
  }
  // The record goes as JSON text in a single item, not as a nested object.
  Send(kEventDownloadUpdated, EventItems({JsonToText(DownloadItemRecord(item))}));
}

bool AppEventSender::OnGetIEDownload(const std::string& pageName, const std::string& windowName,
                                     const std::string& url, const std::string& fileName,
                                     const std::string& method, const std::string& headers,
                                     const std::string& cookie, const std::string& postData) {
  // Send's result is the answer: false when nobody took the event.
  return Send(kEventGetIEDownload,
              EventItems({pageName, windowName, url, fileName, method, headers, cookie, postData}));
}

AppEventSender& AppEvents() {
  // Kept in the browser process context whose listener table it reads, so that it never
  // outlives that table.
  std::shared_ptr<AppEventSender>& sender = BrowserProcess().app_events;
  // Created on first use and kept in BrowserProcess().app_events, so every later call returns the
  // same sender.
  if (!sender) {
    sender = std::make_shared<AppEventSender>(Listeners(), LastNavigations());
    // Until the application's own shutdown is bound, ending it means letting the application
    // browser go, which ends the message loop.
    sender->SetShutdown([](const std::shared_ptr<Browser>& browser) {
      // A null browser is skipped.
      if (browser) browser->Destroy();
    });
  }
  return *sender;
}

}  // namespace duvo3
