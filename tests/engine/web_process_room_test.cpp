// When the host has another web process started, waits for the ones still starting, or
// refuses the load, by the X server's count of its clients.
#include <gtest/gtest.h>

#include "engine/web_process_room.h"

namespace duvo3 {
namespace {

TEST(WebProcessRoom, StartsWaitsOrRefusesByTheServersCount) {
  const struct Case {
    const char* what;
    std::optional<XClientCount> count;
    int starting;
    WebProcessRoom room;
  } cases[] = {
      {"a server that tells nothing refuses nothing", std::nullopt, 500, WebProcessRoom::kStart},
      {"an empty server", XClientCount{1, 256}, 0, WebProcessRoom::kStart},
      {"one slot more than the spare ones", XClientCount{256 - kSpareXClients - 1, 256}, 0,
       WebProcessRoom::kStart},
      {"only the spare slots left", XClientCount{256 - kSpareXClients, 256}, 0,
       WebProcessRoom::kRefuse},
      {"a full server", XClientCount{64, 64}, 0, WebProcessRoom::kRefuse},
      {"starting processes take their slots first", XClientCount{40, 64}, 16,
       WebProcessRoom::kWait},
      {"room beside the starting processes", XClientCount{40, 64}, 15,
       WebProcessRoom::kStart},
      {"a full server with processes starting still waits for them", XClientCount{64, 64}, 3,
       WebProcessRoom::kWait},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomForWebProcess(c.count, c.starting), c.room) << c.what;
  }
}

}  // namespace
}  // namespace duvo3
