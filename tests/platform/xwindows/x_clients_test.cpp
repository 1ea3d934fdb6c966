// The X server's client count and limit, by the resource id share of a client.
#include <gtest/gtest.h>

#include "platform/xwindows/x_clients.h"

namespace duvo3 {
namespace {

TEST(XClients, TheLimitFollowsFromAClientsShareOfTheIdSpace) {
  const struct Case {
    unsigned long mask;
    int limit;
  } cases[] = {
      {0x001FFFFF, 256},   // the server's default
      {0x007FFFFF, 64},    // -maxclients 64
      {0x0001FFFF, 4096},
      {0x000FFFFF, 512},
      {0x1FFFFFFF, 0},     // the whole space: no share
      {0, 0},
      {0x001FFFFE, 0},     // not a run of low bits
      {0x00200000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientLimitOfResourceMask(c.mask), c.limit) << std::hex << c.mask;
  }
}

TEST(XClients, TheTestServerTellsItsCount) {
  const std::optional<XClientCount> count = CountXClients();
  ASSERT_TRUE(count.has_value()) << "the test display has the X-Resource extension";
  EXPECT_GE(count->limit, 64);
  EXPECT_EQ(count->limit & (count->limit - 1), 0) << count->limit;
  // This process's own connection is one of them.
  EXPECT_GE(count->connected, 1);
  EXPECT_LE(count->connected, count->limit);
}

}  // namespace
}  // namespace duvo3
