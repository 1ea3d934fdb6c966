#include "host/common/protocol/page_protocol.h"

#include <string_view>
#include <vector>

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

}  // namespace duvo3
