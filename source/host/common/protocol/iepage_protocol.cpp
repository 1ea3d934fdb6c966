#include "host/common/protocol/iepage_protocol.h"

#include <vector>

#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/shared_requests.h"

namespace duvo3 {

namespace {

// The raised values, the items after the event's name.
std::vector<int> RaisedValueArguments() {
  std::vector<int> arguments;
  for (int item = 1; item <= kIePageRaisedValueCount; ++item) arguments.push_back(item);
  return arguments;
}

}  // namespace

std::span<const EventSchema> IePageEventSchemas() {
  using I = EventItem;
  static const std::vector<EventSchema> schemas = {
      {kIePageEventDocumentComplete, {I::kBool, I::kText}, {0, 1}},
      {kIePageEventTitleChange, {I::kText}, {0}},
      {kIePageEventEvaluateNewWindow, {I::kText, I::kText, I::kText}, {0, 1, 2}},
      {kIePageEventNewWindow2, {I::kText, I::kText}, {1}},
      {kIePageEventBeforeNavigate2, {I::kText, I::kBool}, {0, 1}},
      {kIePageEventWindowClosing, {I::kBool}, {0}},
      {kIePageEventNavigateError, {I::kInt, I::kText, I::kBool}, {0, 1, 2}},
      {kEventGetIEDownload, {I::kText, I::kText, I::kText, I::kText, I::kText, I::kText}, {0, 1, 2, 3, 4, 5}},
      {kIePageEventRaised, std::vector<I>(1 + kIePageRaisedValueCount, I::kText), RaisedValueArguments(),
       {0, kIePageListenerPrefix}},
  };
  return schemas;
}

std::span<const RequestSchema> IePageRequests() {
  using I = RequestItem;
  static const std::vector<RequestSchema> rows = {
      // The IE view runs the script in its top-level document: no frame is chosen.
      {kIePageExecuteJavaScriptMessage, ReplyRule::kNoReply, {{"script", I::kText}}},
      PropertyWriteRequest(kIePageModifyPropertyMessage),
      PlainRequest(kIePageBringToFrontMessage),
      PlainRequest(kIePageSetFocusMessage),
      PlainRequest(kIePagePrintMessage),
      PlainRequest(kIePageGoBackMessage),
      PlainRequest(kIePageGoForwardMessage),
      PlainRequest(kIePageReloadMessage),
      PlainRequest(kIePageReloadIgnoreCacheMessage),
      PlainRequest(kIePageStopLoadMessage),
      AddListenerRequest(kIePageAddListenerMessage),
      RemoveListenerRequest(kIePageRemoveListenerMessage),
      // From the IE page's own document: the event's name, then the script's values as texts.
      {kIePageRaiseEventMessage, ReplyRule::kAnsweredNow, {{"event", I::kText}}, 0, I::kText},
      // The listeners' decisions, with the items of their events that they carry back.
      DecisionRequest(kIePageEventBeforeNavigate2, {{"url", I::kText}, {"flag", I::kBool}}),
      DecisionRequest(kIePageEventNavigateError, {{"status", I::kInt}, {"url", I::kText}, {"flag", I::kBool}}),
      // From the IE page's listener or from the application's.
      DecisionRequest(kEventGetIEDownload, {{"url", I::kText}}),
      DecisionRequest(kIePageEventEvaluateNewWindow, {{"url", I::kText}, {"text1", I::kText}, {"text2", I::kText}}),
      // The IE page of the window that is to show the new window, as the listener named it.
      DecisionRequest(kIePageEventNewWindow2, {{"url", I::kText}, {"page", I::kText}}),
  };
  return rows;
}

}  // namespace duvo3
