#include "platform/xwindows/x_clients.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include "platform/xwindows/x_display.h"

namespace duvo3 {

namespace {

// The bits of a resource id that the server shares out among its clients.
inline constexpr unsigned long kResourceIdSpace = 1UL << 29;

}  // namespace

int ClientLimitOfResourceMask(unsigned long mask) {
  const unsigned long share = mask + 1;
  // A share is a power of two below the whole space.
  if (mask == 0 || share >= kResourceIdSpace || (share & mask) != 0) return 0;
  return static_cast<int>(kResourceIdSpace / share);
}

std::optional<XClientCount> CountXClients() {
  // Kept open: counting must not itself take a slot when the server has none left. Tried
  // again while no server answered.
  static OwnDisplay display;
  if (!display) display = OpenOwnDisplay();
  if (!display) return std::nullopt;
  int event = 0;
  int error = 0;
  if (!XResQueryExtension(display.get(), &event, &error)) return std::nullopt;
  int count = 0;
  XResClient* clients = nullptr;
  XErrorTrap trap(display.get());
  const Status status = XResQueryClients(display.get(), &count, &clients);
  std::unique_ptr<XResClient, XFreeDeleter> holder(clients);
  if (trap.Failed() || status == 0 || clients == nullptr || count <= 0) return std::nullopt;
  const int limit = ClientLimitOfResourceMask(clients[0].resource_mask);
  if (limit == 0) return std::nullopt;
  return XClientCount{count, limit};
}

}  // namespace duvo3
