#include "host/common/protocol/app_protocol.h"

#include <vector>

namespace duvo3 {

std::span<const EventSchema> AppEventSchemas() {
  using I = EventItem;
  constexpr int kBrowser = kEventBrowserIdArgument;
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

}  // namespace duvo3
