#include "host/common/protocol/iepage_protocol.h"

#include <vector>

#include "host/common/protocol/app_protocol.h"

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

}  // namespace duvo3
