#include "host/common/protocol/page_protocol.h"

#include <string_view>
#include <vector>

#include "host/common/protocol/shared_requests.h"
#include "host/common/protocol/win_protocol.h"

namespace duvo3 {

std::span<const EventSchema> PageEventSchemas() {
  static const std::vector<EventSchema> schemas = [] {
    std::vector<EventSchema> rows;
    for (const EventSchema& schema : WinEventSchemas()) {
      // A page has no close query of its own and no close after its before-close.
      if (schema.event == kWinEventCloseQuery || schema.event == kWinEventClose) continue;
      rows.push_back(schema);
    }
    rows.push_back({kPageEventAfterPopup,
                    {EventItem::kText, EventItem::kText},
                    {kEventBrowserIdArgument, 0, 1}});
    return rows;
  }();
  return schemas;
}

std::span<const RequestSchema> PageRequests() {
  static const std::vector<RequestSchema> rows = [] {
    std::vector<RequestSchema> made = BrowserObjectRequests();
    made.push_back(PropertyWriteRequest(kPageModifyPropertyMessage));
    // The X11 id of the window to take in; a script's number may come written as a double.
    made.push_back({kPageSetChildMessage, ReplyRule::kNoReply, {{"handle", RequestItem::kNumber}}});
    return made;
  }();
  return rows;
}

}  // namespace duvo3
