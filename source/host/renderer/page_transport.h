// The web process's side of the process messages: to the host through the page's view.
#pragma once

#include "host/common/peer_messaging.h"

namespace duvo3 {

class PageMessageTransport : public PeerTransport {
 public:
  // Throws when this process has no page with the id or the target is not the host.
  void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) override;
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                  const ObjectMessage& message) override;
};

}  // namespace duvo3
