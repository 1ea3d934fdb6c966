// A page's own message channel between its web process and the host: one end of a stream
// socket pair, watched on the main loop of the thread that starts reading it.
//
// The web process makes the pair when its page is made and hands one end to the host in the
// page's first user message; from then on the page's messages go through the socket, where
// they keep their order and leave without the engine's message threads.
//
// Each frame: the body's length (4 bytes, in this machine's order: both ends run on it), 4 bytes
// of zero, then the body, the serialised GVariant "(isv)": the id of the browser the message speaks for, the
// message's name and its parameters as the engine's user message would carry them.
//
// Writes never block: what the socket does not take at once waits in a queue and leaves when
// the socket is writable again (or with Flush, for a sender that would block anyway).
#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace duvo3 {

// The name of the page's first user message, which carries the host's end of the socket (the
// message's one descriptor), and of the host's reply, after which the page reads the channel.
inline constexpr const char* kChannelMessageName = "duvo3:channel";
// The host log's record of a message refused because it named another browser than the one
// whose channel it came through.
inline constexpr const char* kChannelRefusedPrefix = "[Channel Refused]: ";

// The name of a barrier, which the page sends both through the engine and through the channel
// (parameters "(t)": its number) when the engine may have told the host something since the
// page's last message (a document was committed, the address changed): the host handles the
// channel's messages behind the barrier only once the engine's copy has arrived, so that what
// the page asks sees what the engine told before.
inline constexpr const char* kChannelBarrierName = "duvo3:channel-barrier";

// The name of the message that hands over one end of a socket pair (its one descriptor) over
// which a page's reads of another page's document go straight (a link): from the reading page
// to the host with the other page's id, and from the host to that page with the reader's
// (PageLinkParameters). Frames on a link are this channel's frames.
inline constexpr const char* kPageLinkName = "duvo3:page-link";

// A link message's parameters, and the page id in them (nothing when they are not a link's).
GVariant* PageLinkParameters(int pageId);
std::optional<int> PageLinkPeer(GVariant* parameters);

// A barrier's parameters, and its number in them (0 when they are not a barrier's). The host
// sends barriers the other way too, after it asked the engine to run something in the page
// (a script), so that its next message through the channel does not overtake that.
GVariant* NewChannelBarrier(std::uint64_t number);
std::uint64_t ChannelBarrierNumber(GVariant* parameters);

// The frames a reader accepts: a length above it means a garbled stream.
inline constexpr std::uint32_t kMaxChannelFrame = 512u * 1024u * 1024u;
// GVariant type of a frame's body: (browser id, name, parameters).
inline constexpr const char* kChannelFrameType = "(isv)";

// One frame, header included; `parameters` null sends an empty tuple. Sinks a floating
// `parameters`.
std::string EncodeChannelFrame(int browserId, const char* name, GVariant* parameters);

class MessageChannel : public std::enable_shared_from_this<MessageChannel> {
 public:
  // `parameters` is valid only during the call.
  using MessageHandler = std::function<void(int browserId, const char* name, GVariant* parameters)>;
  using CloseHandler = std::function<void()>;

  // Takes over `fd` (closed with the channel) and makes it non-blocking.
  static std::shared_ptr<MessageChannel> Adopt(int fd);
  ~MessageChannel();
  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // Hands every whole message read from now on to `onMessage`, in the order sent, on the
  // thread-default main context of the caller; the handler may close the channel or run a
  // nested main loop (the next messages are then handled in it, still in order). `onClosed`
  // runs once when the peer has closed its end (after its last whole message), the socket
  // broke or the stream was garbled; not after Close.
  void StartReading(MessageHandler onMessage, CloseHandler onClosed);

  // Sends the message, or queues what the socket does not take now. Sinks a floating
  // `parameters`. False when the channel is closed or broken.
  bool Send(int browserId, const char* name, GVariant* parameters);
  // The engine now carries something from this side that the next message through the channel
  // must not overtake: that message goes behind a barrier (SendBehindBarrier).
  void OweBarrier();
  // As Send; when a barrier is owed, it goes first: `sendEngineCopy` sends the barrier's
  // parameters (floating) through the engine, and when it could, the channel's copy follows.
  bool SendBehindBarrier(int browserId, const char* name, GVariant* parameters,
                         const std::function<bool(GVariant* barrier)>& sendEngineCopy);
  bool SendFrame(std::string frame);

  // Writes everything queued, waiting for the socket until `timeout` passed. False when the
  // channel is closed or broken, or the time-out passed first.
  bool Flush(std::chrono::milliseconds timeout);

  // The two halves of a barrier (kChannelBarrierName), whose copies travel both through this
  // channel and through the engine. A handler that reads barrier `number` here calls
  // AwaitBarrier: unless the engine's copy has come already, the messages behind it wait, in
  // order, until BarrierArrived tells of that copy, and are then handed over at once.
  void AwaitBarrier(std::uint64_t number);
  void BarrierArrived(std::uint64_t number);

  // No more messages either way; the peer sees the end of the stream.
  void Close();
  // Closed here, broken, or closed by the peer (the socket is asked, so this holds even while
  // nobody reads).
  bool Broken();

 private:
  explicit MessageChannel(int fd);
  static gboolean OnReadable(gint fd, GIOCondition condition, gpointer self);
  static gboolean OnWritable(gint fd, GIOCondition condition, gpointer self);
  // Reads what is there; false when the stream ended or broke.
  bool ReadAvailable();
  void DeliverFrames();
  // Writes from the queue until it is empty or the socket is full; false when it broke.
  bool WriteQueued();
  void WatchWritable();
  void EndReading();
  void Hold();
  void Resume();

  int fd_ = -1;
  bool broken_ = false;
  bool held_ = false;
  // Whether a barrier is owed, and the last one this side sent.
  bool barrierOwed_ = false;
  std::uint64_t barriersSent_ = 0;
  // The last barrier whose engine copy came, and the one the channel is held for (0: none).
  std::uint64_t barrierArrived_ = 0;
  std::uint64_t barrierAwaited_ = 0;
  GSource* readSource_ = nullptr;
  GSource* writeSource_ = nullptr;
  GMainContext* context_ = nullptr;
  MessageHandler onMessage_;
  CloseHandler onClosed_;
  std::string input_;
  std::size_t inputStart_ = 0;
  // Where a read of at most a chunk lands before its bytes join input_: growing input_ by a
  // whole chunk first would clear 64 KB for every message of a few hundred bytes.
  std::unique_ptr<char[]> chunk_;
  std::deque<std::string> output_;
  std::size_t outputStart_ = 0;
};

}  // namespace duvo3
