#include "lib/messaging/message_channel.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Received {
  int browserId = 0;
  std::string name;
  std::string text;  // the parameters' "(s)" text, or their printed form
};

// A socket pair on a main context of the test's own: `near` becomes a channel, `far` stays a
// raw descriptor the test writes or reads as the peer would.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    near_ = fds[0];
    far_ = fds[1];
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
  }
  void TearDown() override {
    channels_.clear();
    if (far_ >= 0) close(far_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::shared_ptr<MessageChannel> Reader(int fd) {
    std::shared_ptr<MessageChannel> channel = MessageChannel::Adopt(fd);
    channel->StartReading(
        [this](int browserId, const char* name, GVariant* parameters) {
          Received one{browserId, name, std::string()};
          if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) {
            const gchar* text = nullptr;
            g_variant_get(parameters, "(&s)", &text);
            one.text = text;
          } else {
            gchar* printed = g_variant_print(parameters, FALSE);
            one.text = printed;
            g_free(printed);
          }
          received_.push_back(one);
          if (onMessage_) onMessage_();
        },
        [this] { ++closed_; });
    channels_.push_back(channel);
    return channel;
  }

  // Runs the context until `done` holds or a generous bound passed.
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (Clock::now() > end) return false;
      g_main_context_iteration(context_, FALSE);
      if (!done()) g_usleep(200);
    }
    return true;
  }

  // Writes as the peer; while the socket is full, the reader on this thread runs.
  void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (done < bytes.size()) {
      ASSERT_LT(Clock::now(), end);
      const ssize_t wrote = send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT);
      if (wrote > 0) {
        done += static_cast<std::size_t>(wrote);
      } else {
        ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
        g_main_context_iteration(context_, FALSE);
      }
    }
  }

  static GVariant* Text(const std::string& text) { return g_variant_new("(s)", text.c_str()); }

  int near_ = -1;
  int far_ = -1;
  GMainContext* context_ = nullptr;
  std::vector<std::shared_ptr<MessageChannel>> channels_;
  std::vector<Received> received_;
  int closed_ = 0;
  std::function<void()> onMessage_;
};

struct FramingCase {
  const char* what;
  std::vector<std::string> texts;  // one message each, in this order
  std::size_t chunk;               // the peer writes the stream in pieces of this size (0: all at once)
};

TEST_F(ChannelTest, MessagesComeWholeAndInOrderHoweverTheStreamIsCut) {
  const std::string big(1024 * 1024, 'b');
  std::string varied(300000, ' ');
  for (std::size_t i = 0; i < varied.size(); ++i) varied[i] = static_cast<char>('a' + i % 26);
  const std::vector<FramingCase> cases = {
      {"one small message a byte at a time", {"[\"app\",true]"}, 1},
      {"several messages in one write", {"a", "", "bc", "[1,2,3]", "last"}, 0},
      {"messages cut inside their headers and bodies", {"first", "second", "third"}, 3},
      {"a 1 MB message at once", {big}, 0},
      {"a 1 MB message between small ones, in odd pieces", {"x", big, "y", varied}, 65537},
  };
  for (const FramingCase& test : cases) {
    SCOPED_TRACE(test.what);
    received_.clear();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    std::shared_ptr<MessageChannel> channel = Reader(fds[0]);
    std::string stream;
    for (std::size_t i = 0; i < test.texts.size(); ++i) {
      stream += EncodeChannelFrame(static_cast<int>(i) + 3, ("M" + std::to_string(i)).c_str(),
                                   Text(test.texts[i]));
    }
    const std::size_t chunk = test.chunk == 0 ? stream.size() : test.chunk;
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      WriteAll(fds[1], stream.substr(at, chunk));
      // Let the reader see each piece on its own.
      g_main_context_iteration(context_, FALSE);
    }
    ASSERT_TRUE(RunUntil([&] { return received_.size() >= test.texts.size(); }));
    ASSERT_EQ(received_.size(), test.texts.size());
    for (std::size_t i = 0; i < test.texts.size(); ++i) {
      EXPECT_EQ(received_[i].browserId, static_cast<int>(i) + 3);
      EXPECT_EQ(received_[i].name, "M" + std::to_string(i));
      EXPECT_TRUE(received_[i].text == test.texts[i]) << "message " << i << " differs";
    }
    EXPECT_EQ(closed_, 0);
    channel->Close();
    close(fds[1]);
  }
}

TEST_F(ChannelTest, TheEndOfTheStreamComesAfterItsLastMessage) {
  Reader(near_);
  WriteAll(far_, EncodeChannelFrame(1, "Before", Text("last words")) + std::string("\x05\x00\x00", 3));
  close(far_);
  far_ = -1;
  ASSERT_TRUE(RunUntil([&] { return closed_ > 0; }));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].text, "last words");
  EXPECT_TRUE(channels_[0]->Broken());
  EXPECT_FALSE(channels_[0]->Send(1, "After", Text("nobody")));
  EXPECT_EQ(closed_, 1);
}

TEST_F(ChannelTest, AGarbledLengthEndsTheChannel) {
  Reader(near_);
  const std::uint32_t huge = kMaxChannelFrame + 1;
  std::string stream = EncodeChannelFrame(1, "Fine", Text("ok"));
  stream.append(reinterpret_cast<const char*>(&huge), sizeof(huge));
  stream.append(4, '\0');
  stream += EncodeChannelFrame(1, "Never", Text("after the garbage"));
  WriteAll(far_, stream);
  ASSERT_TRUE(RunUntil([&] { return closed_ > 0; }));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].name, "Fine");
}

TEST_F(ChannelTest, ABodyThatIsNoFrameOfTheTypeReadsAsEmptyValues) {
  Reader(near_);
  const std::string junk = "\x01\x02\x03 not a variant";
  const auto length = static_cast<std::uint32_t>(junk.size());
  std::string stream(reinterpret_cast<const char*>(&length), sizeof(length));
  stream.append(4, '\0');
  stream += junk + EncodeChannelFrame(2, "Next", Text("still read"));
  WriteAll(far_, stream);
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 2; }));
  EXPECT_EQ(received_[1].name, "Next");
  EXPECT_EQ(received_[1].text, "still read");
  EXPECT_EQ(closed_, 0);
}

TEST_F(ChannelTest, WhatTheSocketCannotTakeWaitsAndLeavesInOrder) {
  std::shared_ptr<MessageChannel> sender = MessageChannel::Adopt(near_);
  channels_.push_back(sender);
  const std::string big(1024 * 1024, 'q');
  // Far more than a socket buffer holds while nobody reads: the sends must not block.
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(sender->Send(4, ("Big" + std::to_string(i)).c_str(), Text(big + std::to_string(i))));
  }
  ASSERT_TRUE(sender->Send(4, "Small", Text("after them")));
  Reader(far_);
  far_ = -1;
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 9; }));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(received_[i].name, "Big" + std::to_string(i));
    EXPECT_TRUE(received_[i].text == big + std::to_string(i)) << i;
  }
  EXPECT_EQ(received_[8].text, "after them");
}

TEST_F(ChannelTest, FlushGivesUpAtItsTimeOutWhenNobodyReads) {
  std::shared_ptr<MessageChannel> sender = MessageChannel::Adopt(near_);
  channels_.push_back(sender);
  ASSERT_TRUE(sender->Send(1, "Big", Text(std::string(8 * 1024 * 1024, 'f'))));
  const auto began = Clock::now();
  EXPECT_FALSE(sender->Flush(milliseconds(100)));
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(10));
  // Once the peer reads, the rest leaves from the main loop.
  Reader(far_);
  far_ = -1;
  ASSERT_TRUE(RunUntil([&] { return received_.size() == 1; }));
  EXPECT_EQ(received_[0].text.size(), 8u * 1024 * 1024);
}

TEST_F(ChannelTest, SendingToAClosedPeerFailsWithoutEndingTheProcess) {
  std::shared_ptr<MessageChannel> sender = MessageChannel::Adopt(near_);
  channels_.push_back(sender);
  EXPECT_FALSE(sender->Broken());
  close(far_);
  far_ = -1;
  EXPECT_TRUE(sender->Broken());
  // A write to a socket without reader raises SIGPIPE unless the channel avoids it.
  EXPECT_FALSE(sender->Send(1, "Lost", Text("x")));
}

TEST_F(ChannelTest, AHandlerMayCloseItsChannel) {
  std::shared_ptr<MessageChannel> channel = Reader(near_);
  onMessage_ = [&] { channel->Close(); };
  WriteAll(far_, EncodeChannelFrame(1, "One", Text("1")) + EncodeChannelFrame(1, "Two", Text("2")));
  ASSERT_TRUE(RunUntil([&] { return !received_.empty(); }));
  for (int i = 0; i < 20; ++i) g_main_context_iteration(context_, FALSE);
  EXPECT_EQ(received_.size(), 1u);
  EXPECT_EQ(closed_, 0);
  EXPECT_TRUE(channel->Broken());
}

TEST_F(ChannelTest, AHandlerInANestedLoopSeesTheNextMessagesInOrder) {
  std::shared_ptr<MessageChannel> channel = Reader(near_);
  std::vector<std::string> order;
  onMessage_ = [&] {
    const std::string name = received_.back().name;
    order.push_back("begin " + name);
    if (name == "Modal") {
      // A modal dialog's loop: the messages behind this one are handled inside it.
      RunUntil([&] { return received_.size() >= 3; });
    }
    order.push_back("end " + name);
  };
  WriteAll(far_, EncodeChannelFrame(1, "Modal", Text("")) + EncodeChannelFrame(1, "Second", Text("")) +
                     EncodeChannelFrame(1, "Third", Text("")));
  ASSERT_TRUE(RunUntil([&] { return order.size() >= 6; }));
  EXPECT_EQ(order, (std::vector<std::string>{"begin Modal", "begin Second", "end Second", "begin Third",
                                             "end Third", "end Modal"}));
}

// Both sides hold their channel at a barrier the same way: what comes behind it waits until
// the engine's copy arrived, and is then handed over at once; a barrier whose copy came first,
// or an older copy, holds nothing back or releases nothing early.
TEST_F(ChannelTest, MessagesBehindABarrierWaitForItsOtherCopy) {
  std::shared_ptr<MessageChannel> channel = Reader(near_);
  onMessage_ = [&] {
    if (received_.back().name == "Barrier") channel->AwaitBarrier(std::stoull(received_.back().text));
  };
  const auto names = [&] {
    std::string all;
    for (const Received& one : received_) all += (all.empty() ? "" : " ") + one.name;
    return all;
  };
  const auto settle = [&] {
    for (int i = 0; i < 50; ++i) g_main_context_iteration(context_, FALSE);
  };
  WriteAll(far_, EncodeChannelFrame(1, "Before", Text("")) + EncodeChannelFrame(1, "Barrier", Text("2")) +
                     EncodeChannelFrame(1, "Behind", Text("")) + EncodeChannelFrame(1, "Later", Text("")));
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 2; }));
  settle();
  EXPECT_EQ(names(), "Before Barrier");
  channel->BarrierArrived(1);  // an older copy
  settle();
  EXPECT_EQ(names(), "Before Barrier");
  channel->BarrierArrived(2);
  EXPECT_EQ(names(), "Before Barrier Behind Later");  // at once, before the loop runs again

  channel->BarrierArrived(3);
  WriteAll(far_, EncodeChannelFrame(1, "Barrier", Text("3")) + EncodeChannelFrame(1, "Unheld", Text("")));
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 6; }));
  EXPECT_EQ(names(), "Before Barrier Behind Later Barrier Unheld");
}

// The sending half: a barrier owed goes before the next message only, numbered on, with its
// engine copy first; when the engine copy cannot be sent, the channel's copy is not sent
// either (it would hold the other side for ever).
TEST_F(ChannelTest, AnOwedBarrierGoesBeforeTheNextMessageOnly) {
  std::shared_ptr<MessageChannel> writer = MessageChannel::Adopt(near_);
  channels_.push_back(writer);
  Reader(far_);
  far_ = -1;  // the reader owns it now
  std::vector<std::string> engine;
  const auto copyTo = [&engine](bool works) {
    return [&engine, works](GVariant* barrier) {
      g_variant_ref_sink(barrier);
      engine.push_back(std::to_string(ChannelBarrierNumber(barrier)));
      g_variant_unref(barrier);
      return works;
    };
  };
  ASSERT_TRUE(writer->SendBehindBarrier(1, "Plain", Text(""), copyTo(true)));
  writer->OweBarrier();
  writer->OweBarrier();
  ASSERT_TRUE(writer->SendBehindBarrier(1, "First", Text(""), copyTo(true)));
  ASSERT_TRUE(writer->SendBehindBarrier(1, "Second", Text(""), copyTo(true)));
  writer->OweBarrier();
  ASSERT_TRUE(writer->SendBehindBarrier(1, "NoCopy", Text(""), copyTo(false)));
  writer->OweBarrier();
  ASSERT_TRUE(writer->SendBehindBarrier(1, "Third", Text(""), copyTo(true)));
  ASSERT_TRUE(RunUntil([&] { return received_.size() >= 7; }));
  std::vector<std::string> names;
  for (const Received& one : received_) {
    names.push_back(one.name == kChannelBarrierName ? "barrier " + one.text : one.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Plain", "barrier (1,)", "First", "Second", "NoCopy",
                                             "barrier (3,)", "Third"}));
  EXPECT_EQ(engine, (std::vector<std::string>{"1", "2", "3"}));
}

// A link message names its other page; parameters of any other shape name none.
TEST(PageLinkTest, ParametersNameTheOtherPageOrNothing) {
  GVariant* link = g_variant_ref_sink(PageLinkParameters(42));
  EXPECT_EQ(PageLinkPeer(link), std::optional<int>(42));
  g_variant_unref(link);
  const struct {
    const char* what;
    GVariant* parameters;
  } others[] = {
      {"none", nullptr},
      {"a barrier", NewChannelBarrier(42)},
      {"a bare number", g_variant_new_int32(42)},
      {"a page id and more", g_variant_new("(ii)", 42, 7)},
  };
  for (const auto& other : others) {
    if (other.parameters != nullptr) g_variant_ref_sink(other.parameters);
    EXPECT_EQ(PageLinkPeer(other.parameters), std::nullopt) << other.what;
    if (other.parameters != nullptr) g_variant_unref(other.parameters);
  }
}

}  // namespace
}  // namespace duvo3
