// How a process message leaves this process: the engine layer of each side installs a
// transport; the host decides what is sent and how a waiting call waits.
#pragma once

#include <cstdint>

#include "lib/messaging/object_message.h"

namespace duvo3 {

enum class PeerProcess { kBrowser, kRenderer };

class PeerTransport {
 public:
  virtual ~PeerTransport() = default;
  // Delivers through the main frame of the browser. Throws when it cannot.
  virtual void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) = 0;
  // Delivers through one frame of the browser. Throws when it cannot.
  virtual void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                          const ObjectMessage& message) = 0;
  // Whether the peer can no longer answer the browser's calls (its end of the way closed), so
  // that a waiting call need not wait out its time-out.
  virtual bool PeerGone(PeerProcess /*target*/, int /*browserId*/) { return false; }
};

}  // namespace duvo3
