#include "lib/messaging/message_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace duvo3 {

namespace {

// The length, then four bytes of nothing: the body starts 8-aligned, as GVariant stores it.
constexpr std::size_t kHeaderSize = 8;
// What one read asks for at least: a few messages, or the rest of a big one.
constexpr std::size_t kReadChunk = 64 * 1024;

std::uint32_t FrameLength(const char* header) {
  std::uint32_t length = 0;
  std::memcpy(&length, header, sizeof(length));
  return length;
}

void DropSource(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

}  // namespace

GVariant* NewChannelBarrier(std::uint64_t number) {
  return g_variant_new("(t)", static_cast<guint64>(number));
}

std::uint64_t ChannelBarrierNumber(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(t)"))) return 0;
  guint64 number = 0;
  g_variant_get(parameters, "(t)", &number);
  return number;
}

GVariant* PageLinkParameters(int pageId) { return g_variant_new("(i)", static_cast<gint32>(pageId)); }

std::optional<int> PageLinkPeer(GVariant* parameters) {
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(i)"))) return std::nullopt;
  gint32 pageId = 0;
  g_variant_get(parameters, "(i)", &pageId);
  return pageId;
}

std::string EncodeChannelFrame(int browserId, const char* name, GVariant* parameters) {
  GVariant* body = g_variant_ref_sink(g_variant_new(kChannelFrameType, static_cast<gint32>(browserId),
                                                    name != nullptr ? name : "",
                                                    parameters != nullptr ? parameters : g_variant_new("()")));
  const gsize size = g_variant_get_size(body);
  std::string frame(kHeaderSize + size, '\0');
  const auto length = static_cast<std::uint32_t>(std::min<gsize>(size, UINT32_MAX));
  std::memcpy(frame.data(), &length, sizeof(length));
  char* target = frame.data() + kHeaderSize;
  if (reinterpret_cast<std::uintptr_t>(target) % 8 == 0) {
    g_variant_store(body, target);
  } else {
    std::memcpy(target, g_variant_get_data(body), size);
  }
  g_variant_unref(body);
  return frame;
}

std::shared_ptr<MessageChannel> MessageChannel::Adopt(int fd) {
  return std::shared_ptr<MessageChannel>(new MessageChannel(fd));
}

MessageChannel::MessageChannel(int fd) : fd_(fd) {
  if (fd_ < 0) {
    broken_ = true;
    return;
  }
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) broken_ = true;
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

MessageChannel::~MessageChannel() {
  Close();
  if (context_ != nullptr) g_main_context_unref(context_);
}

void MessageChannel::StartReading(MessageHandler onMessage, CloseHandler onClosed) {
  onMessage_ = std::move(onMessage);
  onClosed_ = std::move(onClosed);
  if (fd_ < 0 || readSource_ != nullptr) return;
  if (context_ == nullptr) context_ = g_main_context_ref_thread_default();
  readSource_ = g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(readSource_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&OnReadable)),
                        this, nullptr);
  // A handler that runs a nested main loop (a modal dialog) still gets the next messages, as
  // with the engine's own messages; they are taken off the stream one at a time, in order.
  g_source_set_can_recurse(readSource_, TRUE);
  g_source_attach(readSource_, context_);
}

gboolean MessageChannel::OnReadable(gint, GIOCondition, gpointer self) {
  std::shared_ptr<MessageChannel> channel = static_cast<MessageChannel*>(self)->shared_from_this();
  g_source_set_ready_time(channel->readSource_, -1);
  const bool open = channel->ReadAvailable();
  channel->DeliverFrames();
  if (channel->readSource_ == nullptr) return G_SOURCE_REMOVE;
  if (open && !channel->broken_) return G_SOURCE_CONTINUE;
  // Every whole message that came before the end has been handled.
  channel->broken_ = true;
  channel->EndReading();
  CloseHandler onClosed = std::move(channel->onClosed_);
  channel->onClosed_ = nullptr;
  if (onClosed) onClosed();
  return G_SOURCE_REMOVE;
}

bool MessageChannel::ReadAvailable() {
  if (fd_ < 0) return false;
  for (;;) {
    if (inputStart_ == input_.size()) {
      input_.clear();
      inputStart_ = 0;
    } else if (inputStart_ > input_.size() / 2) {
      input_.erase(0, inputStart_);
      inputStart_ = 0;
    }
    std::size_t wanted = kReadChunk;
    const std::size_t held = input_.size() - inputStart_;
    if (held >= kHeaderSize) {
      const std::size_t whole = kHeaderSize + FrameLength(input_.data() + inputStart_);
      if (whole > held) wanted = std::max(wanted, whole - held);
    }
    ssize_t got = 0;
    if (wanted == kReadChunk) {
      if (!chunk_) chunk_.reset(new char[kReadChunk]);
      got = recv(fd_, chunk_.get(), wanted, MSG_DONTWAIT);
      if (got > 0) input_.append(chunk_.get(), static_cast<std::size_t>(got));
    } else {
      // The rest of a frame larger than a chunk goes straight where it is kept.
      const std::size_t before = input_.size();
      input_.resize(before + wanted);
      got = recv(fd_, input_.data() + before, wanted, MSG_DONTWAIT);
      input_.resize(before + std::max<ssize_t>(got, 0));
    }
    // Less than asked: the socket held no more just now. Its watch sees what comes later, so
    // the read that would only say so (one system call per message) is left out.
    if (got > 0 && static_cast<std::size_t>(got) < wanted) return true;
    if (got > 0) continue;
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void MessageChannel::DeliverFrames() {
  // Reads the members again after each message: its handler may have read on (nested main
  // loop) or closed the channel.
  while (readSource_ != nullptr && !broken_ && !held_) {
    const std::size_t held = input_.size() - inputStart_;
    if (held < kHeaderSize) return;
    const std::uint32_t length = FrameLength(input_.data() + inputStart_);
    if (length > kMaxChannelFrame) {
      broken_ = true;  // a garbled stream: nothing after this can be trusted
      return;
    }
    if (held - kHeaderSize < length) return;
    GBytes* bytes = g_bytes_new(input_.data() + inputStart_ + kHeaderSize, length);
    inputStart_ += kHeaderSize + length;
    // Not trusted: whatever the bytes hold, reading them gives values of the type.
    GVariant* body = g_variant_ref_sink(
        g_variant_new_from_bytes(G_VARIANT_TYPE(kChannelFrameType), bytes, FALSE));
    g_bytes_unref(bytes);
    gint32 browserId = 0;
    const gchar* name = nullptr;
    GVariant* parameters = nullptr;
    g_variant_get(body, "(i&sv)", &browserId, &name, &parameters);
    // Messages already read wait in this process, where the socket's watch does not see
    // them: the source is made ready, so that a nested main loop of the handler takes them.
    if (input_.size() - inputStart_ >= kHeaderSize) g_source_set_ready_time(readSource_, 0);
    MessageHandler handler = onMessage_;
    if (handler) handler(browserId, name, parameters);
    g_variant_unref(parameters);
    g_variant_unref(body);
  }
}

bool MessageChannel::Send(int browserId, const char* name, GVariant* parameters) {
  return SendFrame(EncodeChannelFrame(browserId, name, parameters));
}

void MessageChannel::OweBarrier() { barrierOwed_ = true; }

bool MessageChannel::SendBehindBarrier(int browserId, const char* name, GVariant* parameters,
                                       const std::function<bool(GVariant* barrier)>& sendEngineCopy) {
  if (barrierOwed_) {
    barrierOwed_ = false;
    const std::uint64_t barrier = ++barriersSent_;
    if (sendEngineCopy(NewChannelBarrier(barrier))) Send(browserId, kChannelBarrierName, NewChannelBarrier(barrier));
  }
  return Send(browserId, name, parameters);
}

bool MessageChannel::SendFrame(std::string frame) {
  if (broken_ || fd_ < 0) return false;
  if (frame.size() - kHeaderSize > kMaxChannelFrame) return false;
  if (!output_.empty()) {
    output_.push_back(std::move(frame));
    return true;
  }
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t wrote = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote > 0) {
      sent += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    broken_ = true;
    return false;
  }
  if (sent == frame.size()) return true;
  output_.push_back(std::move(frame));
  outputStart_ = sent;
  WatchWritable();
  return true;
}

bool MessageChannel::WriteQueued() {
  while (!output_.empty()) {
    const std::string& front = output_.front();
    const ssize_t wrote = send(fd_, front.data() + outputStart_, front.size() - outputStart_,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      broken_ = true;
      return false;
    }
    outputStart_ += static_cast<std::size_t>(wrote);
    if (outputStart_ == front.size()) {
      output_.pop_front();
      outputStart_ = 0;
    }
  }
  return true;
}

void MessageChannel::WatchWritable() {
  if (writeSource_ != nullptr || fd_ < 0) return;
  if (context_ == nullptr) context_ = g_main_context_ref_thread_default();
  writeSource_ = g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(writeSource_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&OnWritable)),
                        this, nullptr);
  g_source_attach(writeSource_, context_);
}

gboolean MessageChannel::OnWritable(gint, GIOCondition, gpointer self) {
  auto* channel = static_cast<MessageChannel*>(self);
  if (channel->WriteQueued() && !channel->output_.empty()) return G_SOURCE_CONTINUE;
  // Empty or broken: a broken socket is reported by the reading side.
  g_source_unref(channel->writeSource_);
  channel->writeSource_ = nullptr;
  return G_SOURCE_REMOVE;
}

bool MessageChannel::Flush(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!output_.empty()) {
    if (broken_ || fd_ < 0 || !WriteQueued()) return false;
    if (output_.empty()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd_, POLLOUT, 0};
    poll(&entry, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
  }
  DropSource(writeSource_);
  return !broken_;
}

void MessageChannel::AwaitBarrier(std::uint64_t number) {
  if (barrierArrived_ >= number) return;
  barrierAwaited_ = number;
  Hold();
}

void MessageChannel::BarrierArrived(std::uint64_t number) {
  barrierArrived_ = std::max(barrierArrived_, number);
  if (barrierAwaited_ == 0 || barrierArrived_ < barrierAwaited_) return;
  barrierAwaited_ = 0;
  Resume();
}

void MessageChannel::Hold() { held_ = true; }

void MessageChannel::Resume() {
  if (!held_) return;
  held_ = false;
  // The messages read meanwhile go now, before whatever the caller's main loop would run next
  // (the engine's messages that came after the one that resumed the channel).
  std::shared_ptr<MessageChannel> self = shared_from_this();
  DeliverFrames();
}

void MessageChannel::EndReading() { DropSource(readSource_); }

void MessageChannel::Close() {
  EndReading();
  DropSource(writeSource_);
  onMessage_ = nullptr;
  onClosed_ = nullptr;
  output_.clear();
  outputStart_ = 0;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  broken_ = true;
}

bool MessageChannel::Broken() {
  if (broken_ || fd_ < 0) return true;
  pollfd entry{fd_, POLLRDHUP, 0};
  if (poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0) {
    broken_ = true;
  }
  return broken_;
}

}  // namespace duvo3
