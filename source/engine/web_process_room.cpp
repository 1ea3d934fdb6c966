/*
 * Chooses whether a web process starts, waits or is refused, by free X client slots; an unknown
 * count always starts.
 */
#include "engine/web_process_room.h"

namespace duvo3 {

WebProcessRoom RoomForWebProcess(const std::optional<XClientCount>& count, int starting) {
  if (!count || count->limit - count->connected - starting > kSpareXClients) {
    return WebProcessRoom::kStart;
  }
  return starting > 0 ? WebProcessRoom::kWait : WebProcessRoom::kRefuse;
}

}  // namespace duvo3
