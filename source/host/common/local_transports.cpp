/*
 * Carries ObjectMessages either straight to a handler or as binary frames over a pipe. A frame is
 * a fixed header copied as raw bytes, then the message name and its argument text; ReadDelivery
 * undoes what WriteDelivery writes, so both ends must share the header's layout and byte order.
 */
#include "host/common/local_transports.h"
#include "lib/base/error.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace duvo3 {

namespace {

// The two lengths say how many name and text bytes follow the header; target 0 stands for the
// browser side.
struct FrameHeader {
  std::uint32_t nameLength;
  std::uint32_t textLength;
  std::uint64_t sequence;
  std::uint64_t frameId;
  std::int32_t browserId;
  std::uint32_t target;
};

// Loops over partial writes and retries a write cut short by a signal; a write of nothing or any
// other error gives false.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    // A read of zero bytes is the end of the stream, so a stream that ends mid-frame gives false.
    const ssize_t got = read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void WriteDelivery(int fd, PeerProcess target, int browserId, std::uint64_t frameId,
                   const ObjectMessage& message) {
  const std::string text = message.ArgumentsText();
  FrameHeader header{static_cast<std::uint32_t>(message.name.size()),
                     static_cast<std::uint32_t>(text.size()),
                     message.sequence,
                     frameId,
                     browserId,
                     static_cast<std::uint32_t>(target)};
  // The whole frame is assembled first and then handed to a single WriteAll call.
  std::string frame(reinterpret_cast<const char*>(&header), sizeof header);
  frame += message.name;
  frame += text;
  // SendAndAwait and PostToPeerProcess catch this throw, log it and report the message as not
  // sent.
  if (!WriteAll(fd, frame.data(), frame.size())) throw Error("pipe write failed");
}

}  // namespace

void DirectTransport::SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) {
  // A send always carries frame id 0, the main frame.
  handler_(PeerDelivery{target, browserId, 0, message});
}

void DirectTransport::PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                                 const ObjectMessage& message) {
  handler_(PeerDelivery{target, browserId, frameId, message});
}

void PipeTransport::SendToPeer(PeerProcess target, int browserId, const ObjectMessage& message) {
  WriteDelivery(fd_, target, browserId, 0, message);
}

void PipeTransport::PostToPeer(PeerProcess target, int browserId, std::uint64_t frameId,
                               const ObjectMessage& message) {
  WriteDelivery(fd_, target, browserId, frameId, message);
}

std::optional<PeerDelivery> PipeTransport::ReadDelivery(int fd) {
  FrameHeader header;
  if (!ReadAll(fd, &header, sizeof header)) return std::nullopt;
  // A frame is at most a message name and an argument text that fits the shared documents.
  constexpr std::uint32_t kLimit = 16u << 20;
  if (header.nameLength > kLimit || header.textLength > kLimit) return std::nullopt;
  std::string name(header.nameLength, '\0');
  std::string text(header.textLength, '\0');
  if (!ReadAll(fd, name.data(), name.size()) || !ReadAll(fd, text.data(), text.size())) {
    return std::nullopt;
  }
  std::optional<ObjectMessage> message =
      ObjectMessage::FromWire(std::move(name), text, header.sequence);
  if (!message) return std::nullopt;
  PeerDelivery delivery;
  // Any nonzero target is read as the renderer side.
  delivery.target = header.target == 0 ? PeerProcess::kBrowser : PeerProcess::kRenderer;
  delivery.browserId = header.browserId;
  delivery.frameId = header.frameId;
  delivery.message = std::move(*message);
  return delivery;
}

}  // namespace duvo3
