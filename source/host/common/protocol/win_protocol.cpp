/*
 * Holds the window's event rows and request rows as function-local statics, built on first call
 * and returned as spans, so both processes read the same tables. An event row gives the kinds of
 * the event's items and lists, as item indexes, which items the listener receives and in what
 * order. The request table starts with the rows shared with pages and adds the window's own
 * messages, such as the dialogs whose callers wait until the dialog closes.
 */
#include "host/common/protocol/win_protocol.h"

#include <vector>

#include "host/common/protocol/shared_requests.h"

namespace duvo3 {

std::span<const EventSchema> WinEventSchemas() {
  using I = EventItem;
  // Marks where the browser id, which is not one of the event's items, goes among the listener's
  // arguments. For example, OnLoadEnd's {0, 1, kBrowser, 2} gives main frame, URL, browser id,
  // then HTTP status.
  constexpr int kBrowser = kEventBrowserIdArgument;
  // An item missing from a row's argument list does not reach the listener as an argument.
  // OnOpenURLFromTab's frame id at index 3 is one such item. The static outlives every call, so
  // the returned span stays valid.
  static const std::vector<EventSchema> schemas = {
      {kWinEventCloseQuery, {}, {}},
      {kWinEventWindowClosing, {}, {}},
      {kWinEventBeforeClose, {}, {}},
      {kWinEventClose, {}, {}},
      {kWinEventOpenUrlFromTab, {I::kText, I::kInt, I::kBool, I::kText}, {kBrowser, 0, 1, 2}},
      {kWinEventBeforeBrowse,
       {I::kText, I::kBool, I::kInt, I::kBool, I::kBool, I::kText},
       {kBrowser, 0, 1, 2, 3, 4}},
      {kWinEventBeforePopup, {I::kText, I::kBool, I::kInt}, {kBrowser, 0, 1, 2}},
      {kWinEventFaviconUrlChange, {I::kText}, {0}},
      {kWinEventLoadEnd, {I::kBool, I::kText, I::kInt}, {0, 1, kBrowser, 2}},
      {kWinEventLoadError, {I::kBool, I::kInt, I::kText, I::kText}, {kBrowser, 0, 1, 2, 3}},
      {kWinEventAddressChange, {I::kText}, {0}},
      {kWinEventTitleChange, {I::kText}, {0}},
      {kWinEventStatusMessage, {I::kText}, {0}},
      {kWinEventGetDownload,
       {I::kText, I::kText, I::kText, I::kInt, I::kText, I::kText, I::kText, I::kText},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {kWinEventDownloadUpdated, {I::kJsonText}, {0}},
      {kWinEventCertificateError,
       {I::kText, I::kInt, I::kText, I::kText, I::kText, I::kText, I::kText, I::kText, I::kText},
       {kBrowser, 0, 1}},
      {kWinEventResourceLoadComplete, {I::kText, I::kInt, I::kInt, I::kInt}, {0, 1, 2, 3}},
  };
  return schemas;
}

// Seven names, one for each certificate item after OnCertificateError's URL and error code (its
// items 2 to 8), in the same order.
std::span<const char* const> CertificateObjectMembers() {
  static constexpr const char* kMembers[] = {"Subject",   "Issuer",     "Serial",    "ValidStart",
                                             "ValidExpiry", "DEREncoded", "PEMEncoded"};
  return kMembers;
}

std::span<const RequestSchema> WinRequests() {
  using I = RequestItem;
  constexpr ReplyRule kNone = ReplyRule::kNoReply;
  // The dialogs answer and release their caller when they close.
  constexpr ReplyRule kDialog = ReplyRule::kAnsweredLater;
  // Built once, on the first call, with the shared rows first and the window's own rows appended
  // at the end. No message name appears in both lists.
  static const std::vector<RequestSchema> rows = [] {
    std::vector<RequestSchema> made = BrowserObjectRequests();
    const std::vector<RequestSchema> own = {
        {kWinCreatePageMessage, kNone, {{"name", I::kText}, {"options", I::kJsonText}}},
        {kWinRemovePageMessage, kNone, {{"name", I::kText}}},
        {kWinCreateIEPageMessage, kNone, {{"name", I::kText}, {"options", I::kJsonText}}},
        {kWinRemoveIEPageMessage, kNone, {{"name", I::kText}}},
        {kWinAddTabMessage, kNone, {{"url", I::kText}}},
        PlainRequest(kWinPinMessage),
        PropertyWriteRequest(kWinModifyPropertyMessage),
        PlainRequest(kWinCloseMessage),
        PlainRequest(kWinMoveMessage),
        {kWinFileDialogMessage,
         kDialog,
         {{"open", I::kBool}, {"title", I::kText}, {"folder", I::kText}, {"several", I::kBool},
          {"fileName", I::kText}, {"defaultExtension", I::kText}, {"filter", I::kText},
          {"filterIndex", I::kInt}}},
        PlainRequest(kWinFlashMessage),
        {kWinSelectDirMessage, kDialog, {{"title", I::kText}, {"unused", I::kText}, {"folder", I::kText}}},
        {kWinMsgMessage, kDialog, {{"text", I::kText}, {"caption", I::kText}, {"type", I::kInt}}},
        DecisionRequest(kWinEventCloseQuery),
    };
    made.insert(made.end(), own.begin(), own.end());
    return made;
  }();
  return rows;
}

}  // namespace duvo3
