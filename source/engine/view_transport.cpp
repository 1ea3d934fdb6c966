#include "engine/view_transport.h"

#include <stdexcept>

#include "engine/browser.h"

namespace duvo3 {

void ViewMessageTransport::SendToPeer(PeerProcess target, int browserId,
                                      const ObjectMessage& message) {
  if (target != PeerProcess::kRenderer) throw std::runtime_error("no such peer");
  std::shared_ptr<Browser> browser = Browser::FromId(browserId);
  if (!browser || !browser->SendProcessMessage(message)) {
    throw std::runtime_error("browser not found");
  }
}

void ViewMessageTransport::PostToPeer(PeerProcess target, int browserId, std::uint64_t,
                                      const ObjectMessage& message) {
  SendToPeer(target, browserId, message);
}

}  // namespace duvo3
