// The host's side of the process messages: to a browser's web process through its view.
#pragma once

#include "lib/messaging/peer_transport.h"

namespace duvo3 {

class ViewMessageTransport : public PeerTransport {
 public:
  // Throws when the browser is gone or the target is not a web process.
  void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) override;
  // The host sees main frames only: the message goes to the page, whose web extension keeps
  // the frames.
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                  const ObjectMessage& message) override;
};

}  // namespace duvo3
