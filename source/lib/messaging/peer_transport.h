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

  // A web process's read of another page's document (`targetBrowserId`), sent straight to that
  // page's process when this side has a way there that keeps the caller's order; false when
  // it must go through the host (nothing was sent).
  virtual bool SendToPage(int /*browserId*/, int /*targetBrowserId*/, const ObjectMessage& /*message*/) {
    return false;
  }
  // Whether the way a read went straight can no longer answer.
  virtual bool PageGone(int /*browserId*/, int /*targetBrowserId*/) { return false; }
  // How such a read ended: `straight` when SendToPage sent it, `answered` unless its wait
  // ran out.
  virtual void PageReadEnded(int /*browserId*/, int /*targetBrowserId*/, bool /*straight*/, bool /*answered*/) {}
};

}  // namespace duvo3
