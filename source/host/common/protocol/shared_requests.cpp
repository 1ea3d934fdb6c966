/*
 * Builds the request rows that window and page objects share. Each helper returns one
 * RequestSchema for a message name: who answers a waiting caller, and the named, typed items in
 * the order they follow the object's address. BrowserObjectRequests puts these rows into one list,
 * and WinRequests appends the window's own rows to it.
 */
#include "host/common/protocol/shared_requests.h"

#include "host/common/protocol/win_protocol.h"

namespace duvo3 {

namespace {

using I = RequestItem;

// "PrintToPDF": "path", and optionally "settings" (JSON text).
RequestSchema PdfRequest(const char* message) {
  // The path is the first item after the address and the settings, as JSON text, come second.
  return {message, ReplyRule::kNoReply, {{"path", I::kText}, {"settings", I::kJsonText}}, 1};
}

// A read of the object's browser that waits: "caller", the caller's browser id.
RequestSchema CallerReadRequest(const char* message, ReplyRule rule) {
  // The single item is the caller's browser id as an integer. The rule passed in decides who
  // answers: the rows below pass kAnsweredNow where the browser process answers, and
  // kAnsweredElsewhere where the object's web process answers.
  return {message, rule, {{"caller", I::kInt}}};
}

}  // namespace

RequestSchema PlainRequest(const char* message) { return {message, ReplyRule::kNoReply, {}}; }

RequestSchema ScriptRequest(const char* message) {
  return {message,
          ReplyRule::kNoReply,
          {{"script", I::kText}, {"mainFrame", I::kBool}, {"frameName", I::kText}, {"frameId", I::kText}}};
}

RequestSchema AddListenerRequest(const char* message) {
  return {message, ReplyRule::kNoReply, {{"event", I::kText}, {"frameId", I::kFrameId}}};
}

RequestSchema RemoveListenerRequest(const char* message) {
  return {message, ReplyRule::kNoReply, {{"event", I::kText}}};
}

RequestSchema HeaderMapRequest(const char* message) {
  return {message, ReplyRule::kNoReply, {{"headers", I::kJsonText}}};
}

RequestSchema PropertyWriteRequest(const char* message) {
  return {message, ReplyRule::kNoReply, {{"property", I::kText}, {"member", I::kJsonText}}};
}

// ContinueMessageName builds the message name from the event, so each decision row answers exactly
// one event. With no items given the row carries none, as for OnBeforePopup below.
RequestSchema DecisionRequest(const char* event, std::vector<RequestField> items) {
  return {ContinueMessageName(event), ReplyRule::kNoReply, std::move(items)};
}


// The names used are the window constants, whose texts equal the page's. WinRequests appends its
// own rows after these.
std::vector<RequestSchema> BrowserObjectRequests() {
  return {
      ScriptRequest(kWinExecuteJavaScriptMessage),
      PlainRequest(kWinBringToFrontMessage),
      PlainRequest(kWinSetFocusMessage),
      PlainRequest(kWinShowDevToolsMessage),
      PlainRequest(kWinCloseDevToolsMessage),
      PlainRequest(kWinPrintMessage),
      PdfRequest(kWinPrintToPdfMessage),
      PlainRequest(kWinGoBackMessage),
      PlainRequest(kWinGoForwardMessage),
      PlainRequest(kWinReloadMessage),
      PlainRequest(kWinReloadIgnoreCacheMessage),
      PlainRequest(kWinStopLoadMessage),
      CallerReadRequest(kWinCanGoBackMessage, ReplyRule::kAnsweredNow),
      CallerReadRequest(kWinCanGoForwardMessage, ReplyRule::kAnsweredNow),
      // The object's own web process answers these.
      CallerReadRequest(kWinSourceMessage, ReplyRule::kAnsweredElsewhere),
      CallerReadRequest(kWinTextMessage, ReplyRule::kAnsweredElsewhere),
      CallerReadRequest(kWinMainFrameUrlMessage, ReplyRule::kAnsweredNow),
      AddListenerRequest(kWinAddListenerMessage),
      RemoveListenerRequest(kWinRemoveListenerMessage),
      HeaderMapRequest(kWinSetHeaderMapMessage),
      PlainRequest(kWinClearHeaderMapMessage),
      DecisionRequest(kWinEventBeforePopup),
      DecisionRequest(kWinEventOpenUrlFromTab, {{"url", I::kText}, {"frameId", I::kText}}),
      DecisionRequest(kWinEventCertificateError, {{"url", I::kText}, {"allow", I::kBool}}),
  };
}

}  // namespace duvo3
