/*
 * Builds the application object's event schemas and request rows, each once per process, as static
 * tables that both processes read through the returned spans. An event row gives the item kinds of
 * the message and the order in which items become the listener's arguments, with
 * kEventBrowserIdArgument marking where the browser id is inserted. A request row names the items
 * after the message name, gives their kinds and says how a waiting caller is answered. Because the
 * tables are function-local statics, the spans stay valid for the rest of the program.
 */
#include "host/common/protocol/app_protocol.h"

#include <vector>

#include "host/common/protocol/shared_requests.h"

namespace duvo3 {

// The third list maps the listener's arguments to items. For example, OnLoadEnd's items [bool,
// text, int] with {0, 1, kBrowser, 2} give (main frame, URL, browser id, status). OnGetIEDownload
// lists only 2 to 7, so the IE page and window items never reach the listener.
std::span<const EventSchema> AppEventSchemas() {
  using I = EventItem;
  // A short name for the marker that puts the browser id, which is not one of the message's items,
  // among the listener's arguments.
  constexpr int kBrowser = kEventBrowserIdArgument;
  // Built on the first call only; a function-local static is initialized once even when threads
  // race to call.
  static const std::vector<EventSchema> schemas = {
      {kEventProcessMessage, {I::kJsonText}, {0}},
      {kEventWindowClosing, {}, {}},
      {kEventBeforeClose, {}, {}},
      {kEventClose, {}, {}},
      {kEventFaviconUrlChange, {I::kText}, {0}},
      {kEventLoadEnd, {I::kBool, I::kText, I::kInt}, {0, 1, kBrowser, 2}},
      {kEventLoadError, {I::kBool, I::kInt, I::kText}, {kBrowser, 0, 1, 2}},
      {kEventAddressChange, {I::kText}, {0}},
      {kEventTitleChange, {I::kText}, {0}},
      {kEventStatusMessage, {I::kText}, {0}},
      {kEventGetDownload,
       {I::kText, I::kText, I::kText, I::kInt, I::kText, I::kText, I::kText, I::kText},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {kEventDownloadUpdated, {I::kJsonText}, {0}},
      {kEventGetIEDownload,
       {I::kText, I::kText, I::kText, I::kText, I::kText, I::kText, I::kText, I::kText},
       {2, 3, 4, 5, 6, 7}},
  };
  return schemas;
}

std::span<const RequestSchema> AppRequests() {
  using I = RequestItem;
  constexpr ReplyRule kNone = ReplyRule::kNoReply;
  // Shared by the add and remove whitelist rows so that both read the same four items in the same
  // order.
  const std::vector<RequestField> crossOrigin = {
      {"sourceOrigin", I::kText}, {"targetProtocol", I::kText}, {"targetDomain", I::kText},
      {"allowSubdomains", I::kBool}};
  // Rows built with helpers such as PlainRequest come from shared_requests.h, so they keep the
  // same shape as the other objects' rows.
  static const std::vector<RequestSchema> rows = {
      {kCreateWinMessage, kNone, {{"name", I::kText}, {"options", I::kJsonText}}},
      {kCreateChromeWinMessage, kNone, {{"url", I::kText}}},
      {kCopyDWinFromChromeMessage, kNone, {{"tabWin", I::kText}, {"sourceWin", I::kText}}},
      {kRemoveWinMessage, kNone, {{"name", I::kText}}},
      {kCreateTrayMessage, kNone, {{"name", I::kText}}},
      {kRemoveTrayMessage, kNone, {{"name", I::kText}}},
      PlainRequest(kShowDevToolsMessage),
      PlainRequest(kCloseDevToolsMessage),
      PlainRequest(kCloseMessage),
      // The caller waits until the list it changed is in force.
      {kClearCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, {}},
      {kAddCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, crossOrigin},
      {kRemoveCrossOriginWhitelistMessage, ReplyRule::kAnsweredNow, crossOrigin},
      // Four or more codes make no key stroke: the message then carries none.
      {kSendKeyEventMessage, kNone, {{"key1", I::kInt}, {"key2", I::kInt}, {"key3", I::kInt}}, 3},
      {kSetProxyMessage, kNone, {{"userName", I::kText}, {"password", I::kText}}},
      AddListenerRequest(kAddListenerMessage),
      RemoveListenerRequest(kRemoveListenerMessage),
      // Then one item per argument of the call: its JSON text, or null.
      {kCallCustomFuncMessage, kNone, {{"object", I::kText}, {"function", I::kText}, {"caller", I::kInt}}, 0, I::kAny},
      // The cookie stores answer later; their callbacks file the answer and release the caller.
      {kGetCookieMessage, ReplyRule::kAnsweredLater, {{"url", I::kText}}},
      {kRemoveCookieMessage, kNone, {{"url", I::kText}, {"name", I::kText}}},
      {kGetIECookieMessage, ReplyRule::kAnsweredLater, {{"url", I::kText}, {"name", I::kText}}},
      {kSetIECookieMessage, ReplyRule::kAnsweredLater, {{"url", I::kText}, {"data", I::kText}}},
      {kSetDetectIeFileDownloadMessage, kNone, {{"detect", I::kBool}}},
      {kSendAppMessageMessage, kNone, {{"windowClass", I::kText}, {"windowTitle", I::kText}, {"text", I::kText}}},
      ScriptRequest(kExecuteJavaScriptMessage),
      HeaderMapRequest(kSetHeaderMapMessage),
      PlainRequest(kClearHeaderMapMessage),
      PlainRequest(kReleaseMemoryMessage),
  };
  return rows;
}

}  // namespace duvo3
