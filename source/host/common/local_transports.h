// Transports that carry ObjectMessages without the browser engine: within one process (a
// handler called at once) and between processes over a pipe. The tests and the benchmark
// use them; the engine layer brings its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/common/peer_messaging.h"

namespace duvo3 {

struct PeerDelivery {
  PeerProcess target = PeerProcess::kBrowser;
  int browserId = 0;
  std::uint64_t frameId = 0;  // 0: the main frame
  ObjectMessage message;
};

// Hands every message to a handler on the sender's thread, before the send returns.
class DirectTransport : public PeerTransport {
 public:
  explicit DirectTransport(std::function<void(const PeerDelivery&)> handler)
      : handler_(std::move(handler)) {}
  void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) override;
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                  const ObjectMessage& message) override;

 private:
  std::function<void(const PeerDelivery&)> handler_;
};

// Writes every message to a file descriptor (one end of a pipe); the other process reads
// them with ReadDelivery.
class PipeTransport : public PeerTransport {
 public:
  explicit PipeTransport(int fd) : fd_(fd) {}
  void SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) override;
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                  const ObjectMessage& message) override;

  // The next message on `fd`; nullopt at the end of the stream or on a broken frame.
  static std::optional<PeerDelivery> ReadDelivery(int fd);

 private:
  int fd_;
};

}  // namespace duvo3
