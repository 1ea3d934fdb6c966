// The host's side of a page's own channel on a real view: the socket the page hands over in
// its first message speaks for that view alone, carries the host's messages to the page from
// then on, and a channel handed over again replaces and closes the earlier one.
#include <errno.h>
#include <gtk/gtk.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine_fixture.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/messaging/message_channel.h"
#include "lib/messaging/message_codec.h"

namespace duvo3 {
namespace {

class RecordingHandler : public QuietHandler {
 public:
  void OnProcessMessageReceived(const std::shared_ptr<Browser>& browser, const ObjectMessage& message,
                                bool) override {
    received.push_back(message.name + "@" + std::to_string(browser->id()));
  }
  std::vector<std::string> received;
};

// The page's end of a channel: raw, as the web process holds it.
struct PageEnd {
  int fd = -1;
  ~PageEnd() {
    if (fd >= 0) close(fd);
  }
};

class PageChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = StartTestEngine("/tmp/duvo3-page-channel-XXXXXX"); }

  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    logs_.host_log_path = folder_ + "/host.log";
    UseLogTargets(&logs_);
    handler_ = std::make_shared<RecordingHandler>();
    browser_ = ShowTestBrowser(handler_, 300, 200);
    ASSERT_TRUE(browser_);
  }
  void TearDown() override {
    if (browser_) browser_->Destroy();
    UseLogTargets(nullptr);
  }

  // The view receives `message` (floating) from its web process, as the engine hands it over;
  // whether the view took it.
  bool Receive(WebKitUserMessage* message) {
    g_object_ref_sink(message);
    gboolean handled = FALSE;
    g_signal_emit_by_name(browser_->view(), "user-message-received", message, &handled);
    g_object_unref(message);
    return handled;
  }

  // Hands the host a new channel of the view the way the page does: the page's first user
  // message with the host's end in its descriptor list.
  void HandOver(PageEnd& page) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    page.fd = fds[0];
    GUnixFDList* list = g_unix_fd_list_new_from_array(&fds[1], 1);
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kChannelMessageName, nullptr, list);
    g_object_unref(list);
    EXPECT_TRUE(Receive(message));
  }

  static void Write(const PageEnd& page, const std::string& bytes) {
    ASSERT_EQ(write(page.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  static std::string Frame(int browserId, const char* name) {
    ObjectMessage message = ObjectMessage::ForApp(name, false);
    return EncodeChannelFrame(browserId, name, ObjectMessageParameters(message));
  }

  // Whether the page's end sees the host's end closed, within a generous bound.
  static bool SeesEnd(const PageEnd& page) {
    return RunUntil(
        [&] {
          char byte = 0;
          const ssize_t got = recv(page.fd, &byte, 1, MSG_DONTWAIT);
          return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        20);
  }

  std::string HostLog() { return ReadFileText(logs_.host_log_path); }

  static std::string folder_;
  LogTargets logs_;
  std::shared_ptr<RecordingHandler> handler_;
  std::shared_ptr<Browser> browser_;
};

std::string PageChannelTest::folder_;

TEST_F(PageChannelTest, AMessageSpeaksOnlyForTheViewWhoseChannelItCameThrough) {
  PageEnd page;
  HandOver(page);
  const int own = browser_->id();
  Write(page, Frame(own + 1000, "Foreign") + Frame(own, "Own"));
  const std::string own_name = "Own@" + std::to_string(own);
  ASSERT_TRUE(RunUntil([&] { return !handler_->received.empty(); }, 20));
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(handler_->received, std::vector<std::string>{own_name});
  const std::string log = HostLog();
  EXPECT_NE(log.find(kChannelRefusedPrefix), std::string::npos) << log;
  EXPECT_NE(log.find("Foreign"), std::string::npos) << log;
}

TEST_F(PageChannelTest, TheHostsMessagesToThePageGoThroughTheChannel) {
  PageEnd page;
  HandOver(page);
  ObjectMessage message = ObjectMessage::ForWin("Callback_Ping", false, "main");
  message.Add("through the socket");
  ASSERT_TRUE(browser_->SendProcessMessage(message));
  std::shared_ptr<MessageChannel> reader = MessageChannel::Adopt(page.fd);
  page.fd = -1;
  std::vector<std::string> got;
  reader->StartReading(
      [&](int browserId, const char* name, GVariant* parameters) {
        std::optional<ObjectMessage> decoded = ObjectMessageFromParameters(name, parameters);
        got.push_back(std::to_string(browserId) + " " + name + " " +
                      (decoded ? decoded->Argument(0).asString() : std::string("undecoded")));
      },
      nullptr);
  ASSERT_TRUE(RunUntil([&] { return !got.empty(); }, 20));
  EXPECT_EQ(got[0], std::to_string(browser_->id()) + " Callback_Ping through the socket");
}

// A script the host asks the engine to run in the page travels the engine's way: the host's
// next message through the channel comes behind a barrier, which the page holds it at until
// the engine's copy (sent behind the script) has come.
TEST_F(PageChannelTest, AfterAScriptTheHostsNextMessageComesBehindABarrier) {
  PageEnd page;
  HandOver(page);
  std::shared_ptr<MessageChannel> reader = MessageChannel::Adopt(page.fd);
  page.fd = -1;
  std::vector<std::string> got;
  reader->StartReading(
      [&](int, const char* name, GVariant* parameters) {
        got.push_back(std::string(name) +
                      (g_strcmp0(name, kChannelBarrierName) == 0
                           ? " " + std::to_string(ChannelBarrierNumber(parameters))
                           : std::string()));
      },
      nullptr);
  const auto send = [&](const char* name) {
    ASSERT_TRUE(browser_->SendProcessMessage(ObjectMessage::ForWin(name, false, "main")));
  };
  send("Callback_First");
  browser_->EvaluateScript("void 0");
  send("Callback_Second");
  send("Callback_Third");
  browser_->EvaluateScript("void 0");
  browser_->EvaluateScript("void 1");
  send("Callback_Fourth");
  ASSERT_TRUE(RunUntil([&] { return got.size() >= 6; }, 20));
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(got, (std::vector<std::string>{"Callback_First", std::string(kChannelBarrierName) + " 1",
                                           "Callback_Second", "Callback_Third",
                                           std::string(kChannelBarrierName) + " 2", "Callback_Fourth"}));
}

TEST_F(PageChannelTest, AChannelHandedOverAgainReplacesAndClosesTheEarlierOne) {
  PageEnd first;
  HandOver(first);
  PageEnd second;
  HandOver(second);
  EXPECT_TRUE(SeesEnd(first));
  Write(second, Frame(browser_->id(), "AfterTheSwap"));
  ASSERT_TRUE(RunUntil([&] { return !handler_->received.empty(); }, 20));
  EXPECT_EQ(handler_->received[0], "AfterTheSwap@" + std::to_string(browser_->id()));
}

// The engine's own messages of a navigation go their own way: after a barrier in the channel,
// the page's next messages wait until the engine's copy of that barrier arrived.
TEST_F(PageChannelTest, MessagesBehindABarrierWaitForTheEnginesCopy) {
  PageEnd page;
  HandOver(page);
  const int own = browser_->id();
  Write(page, Frame(own, "Before") +
                  EncodeChannelFrame(own, kChannelBarrierName, NewChannelBarrier(1)) +
                  Frame(own, "Behind"));
  const std::string suffix = "@" + std::to_string(own);
  ASSERT_TRUE(RunUntil([&] { return !handler_->received.empty(); }, 20));
  for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(handler_->received, std::vector<std::string>{"Before" + suffix});

  Receive(webkit_user_message_new(kChannelBarrierName, NewChannelBarrier(1)));
  // At once, before the engine's messages that came after its barrier.
  ASSERT_EQ(handler_->received.size(), 2u);
  EXPECT_EQ(handler_->received[1], "Behind" + suffix);

  // A barrier whose engine copy came first holds nothing.
  Receive(webkit_user_message_new(kChannelBarrierName, NewChannelBarrier(2)));
  Write(page, EncodeChannelFrame(own, kChannelBarrierName, NewChannelBarrier(2)) +
                  Frame(own, "Unheld"));
  ASSERT_TRUE(RunUntil([&] { return handler_->received.size() >= 3; }, 20));
  EXPECT_EQ(handler_->received[2], "Unheld" + suffix);
}

TEST_F(PageChannelTest, AClosedViewClosesItsChannel) {
  PageEnd page;
  HandOver(page);
  browser_->Destroy();
  browser_.reset();
  EXPECT_TRUE(SeesEnd(page));
}

}  // namespace
}  // namespace duvo3
