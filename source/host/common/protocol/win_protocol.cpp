#include "host/common/protocol/win_protocol.h"

#include <vector>

namespace duvo3 {

std::span<const EventSchema> WinEventSchemas() {
  using I = EventItem;
  constexpr int kBrowser = kEventBrowserIdArgument;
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

std::span<const char* const> CertificateObjectMembers() {
  static constexpr const char* kMembers[] = {"Subject",   "Issuer",     "Serial",    "ValidStart",
                                             "ValidExpiry", "DEREncoded", "PEMEncoded"};
  return kMembers;
}

}  // namespace duvo3
