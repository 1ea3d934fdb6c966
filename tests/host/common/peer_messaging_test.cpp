#include "host/common/peer_messaging.h"

#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/local_transports.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "lib/messaging/message_channel.h"
#include "lib/messaging/message_codec.h"
#include "lib/base/files.h"
#include "shared_state_fixture.h"

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int kBrowser = 7;

// What the host does with a waiting call: file the answer (when there is one) for the call,
// then release the caller.
void Answer(const PeerDelivery& delivery, const Json::Value& answer) {
  if (!answer.isNull()) {
    FileCallAnswer(delivery.browserId, delivery.message.sequence,
                   ProcessSettings().app_name + delivery.message.name, answer);
  }
  if (delivery.message.Waits()) ReleaseCallSemaphore(delivery.browserId, delivery.message.sequence);
}

class PeerMessagingTest : public SharedStateTest {
 protected:
  void SetUp() override {
    SharedStateTest::SetUp();
    OpenSharedState(kBrowser);
    hostLog_ = ProcessSettings().logs.host_log_path;
    ProcessSettings().logs.host_log_path = "/tmp/peer-messaging-" + std::to_string(getpid()) + ".log";
    std::remove(ProcessSettings().logs.host_log_path.c_str());
  }
  void TearDown() override {
    SetPeerTransport(nullptr);
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    ProcessSettings().logs.host_log_path = hostLog_;
    SharedStateTest::TearDown();
  }
  static std::string Logged() { return ReadFileText(ProcessSettings().logs.host_log_path); }

 private:
  std::string hostLog_;
};

TEST_F(PeerMessagingTest, WaitingCallGetsItsAnswer) {
  std::vector<PeerDelivery> seen;
  SetPeerTransport(std::make_shared<DirectTransport>([&](const PeerDelivery& delivery) {
    seen.push_back(delivery);
    Answer(delivery, delivery.message.name == "GetCookie" ? Json::Value("a=1") : Json::Value());
  }));

  const ObjectMessage call = ObjectMessage::ForApp("GetCookie", true).Add("http://x/");
  const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, kCallTimeout);
  EXPECT_TRUE(outcome.answered());
  EXPECT_EQ(outcome.answer, Json::Value("a=1"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].browserId, kBrowser);
  EXPECT_EQ(seen[0].message.sequence, call.sequence);

  // A call answered without a value ends when released, not at its time-out.
  const ObjectMessage empty = ObjectMessage::ForApp("SetIECookie", true);
  const auto start = Clock::now();
  const CallOutcome nothing = CallPeerProcess(PeerProcess::kBrowser, kBrowser, empty, kCallTimeout);
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_TRUE(nothing.answered());
  EXPECT_TRUE(nothing.answer.isNull());
}

// The caller reads no answer; the host log tells a time-out from an empty answer.
TEST_F(PeerMessagingTest, UnansweredCallReturnsAtItsTimeOut) {
  SetPeerTransport(std::make_shared<DirectTransport>([](const PeerDelivery& delivery) {
    if (delivery.message.name == "GetUrl") Answer(delivery, Json::Value());
  }));
  const ObjectMessage answered = ObjectMessage::ForWin("GetUrl", true, "w");
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, answered, milliseconds(150)));
  const ObjectMessage call = ObjectMessage::ForWin("GetTitle", true, "w");
  const auto start = Clock::now();
  const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, milliseconds(150));
  EXPECT_GE(Clock::now() - start, milliseconds(145));
  EXPECT_EQ(outcome.status, CallStatus::kTimedOut);
  EXPECT_TRUE(outcome.answer.isNull());

  const std::string logged = Logged();
  EXPECT_NE(logged.find(std::string(kCallTimeoutPrefix) + "win GetTitle of browser " +
                        std::to_string(kBrowser) + ": no answer within 150 ms"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("GetUrl"), std::string::npos) << logged;
}

// What the caller of a waiting call learns, by what the answering side does.
TEST_F(PeerMessagingTest, AWaitingCallTellsAnAnswerFromATimeOutAndAFailedSend) {
  enum class Host { kAnswersValue, kAnswersNothing, kFilesWithoutRelease, kRefuses };
  struct Case {
    Host host;
    CallStatus status;
    Json::Value answer;
  };
  const Case cases[] = {
      {Host::kAnswersValue, CallStatus::kAnswered, "a=1"},
      {Host::kAnswersNothing, CallStatus::kAnswered, Json::Value()},
      // An answer filed after the caller stopped waiting is not read as its answer.
      {Host::kFilesWithoutRelease, CallStatus::kTimedOut, Json::Value()},
      {Host::kRefuses, CallStatus::kNotSent, Json::Value()},
  };
  for (const Case& c : cases) {
    SetPeerTransport(std::make_shared<DirectTransport>([&](const PeerDelivery& delivery) {
      switch (c.host) {
        case Host::kAnswersValue:
          Answer(delivery, "a=1");
          break;
        case Host::kAnswersNothing:
          Answer(delivery, Json::Value());
          break;
        case Host::kFilesWithoutRelease:
          FileCallAnswer(delivery.browserId, delivery.message.sequence, "GetCookie", "late");
          break;
        case Host::kRefuses:
          throw std::runtime_error("gone");
      }
    }));
    const ObjectMessage call = ObjectMessage::ForApp("GetCookie", true);
    const CallOutcome outcome =
        CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, milliseconds(150));
    EXPECT_EQ(outcome.status, c.status) << static_cast<int>(c.host);
    EXPECT_EQ(outcome.answer, c.answer) << static_cast<int>(c.host);
  }
  EXPECT_NE(Logged().find(std::string(kCallTimeoutPrefix) + "app GetCookie of browser " +
                          std::to_string(kBrowser) + ": no answer within 150 ms"),
            std::string::npos)
      << Logged();
}

TEST_F(PeerMessagingTest, SendAndPostWithoutWaiting) {
  std::vector<PeerDelivery> seen;
  SetPeerTransport(std::make_shared<DirectTransport>(
      [&](const PeerDelivery& delivery) { seen.push_back(delivery); }));
  const ObjectMessage event = ObjectMessage::ForPage(CallbackMessageName("OnLoadEnd"), false, "p", "w");
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kRenderer, false, kBrowser, event, kCallTimeout));
  EXPECT_TRUE(PostToPeerProcess(PeerProcess::kRenderer, kBrowser, 42, event));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, PeerProcess::kRenderer);
  EXPECT_EQ(seen[0].frameId, 0u);
  EXPECT_EQ(seen[1].frameId, 42u);
}

TEST_F(PeerMessagingTest, SendFailsOnlyWhenDeliveryFails) {
  const ObjectMessage message = ObjectMessage::ForApp("Close", false);
  EXPECT_FALSE(SendToPeerProcess(PeerProcess::kBrowser, false, kBrowser, message, kCallTimeout));
  EXPECT_FALSE(PostToPeerProcess(PeerProcess::kBrowser, kBrowser, 1, message));
  SetPeerTransport(std::make_shared<DirectTransport>(
      [](const PeerDelivery&) { throw std::runtime_error("gone"); }));
  EXPECT_FALSE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, message, kCallTimeout));
  EXPECT_FALSE(PostToPeerProcess(PeerProcess::kBrowser, kBrowser, 1, message));
  // The two sends the transport refused are in the log; the two without a transport are not
  // the transport's failures and say nothing.
  const std::string line = std::string(kSendErrorPrefix) + "app Close of browser " +
                           std::to_string(kBrowser) + ": gone\n";
  const std::string logged = Logged();
  const std::size_t first = logged.find(line);
  ASSERT_NE(first, std::string::npos) << logged;
  EXPECT_NE(logged.find(line, first + line.size()), std::string::npos) << logged;
}

// The host in a process of its own, answering over a pipe: the first call after 200 ms, the
// others after 50 ms.
pid_t StartSlowFirstHost(int* toHost) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[1]);
    bool first = true;
    while (auto delivery = PipeTransport::ReadDelivery(pipeFds[0])) {
      std::this_thread::sleep_for(milliseconds(first ? 200 : 50));
      first = false;
      Answer(*delivery, delivery->message.Argument(0));
    }
    _exit(0);
  }
  close(pipeFds[0]);
  *toHost = pipeFds[1];
  return child;
}

TEST_F(PeerMessagingTest, LateAnswerNeverAnswersTheNextCall) {
  int toHost = -1;
  const pid_t host = StartSlowFirstHost(&toHost);
  ASSERT_GT(host, 0);
  SetPeerTransport(std::make_shared<PipeTransport>(toHost));

  // Gives up after 100 ms; the answer comes at about 200 ms, while the next call waits.
  const ObjectMessage first = ObjectMessage::ForApp("GetValue", true).Add("first");
  const CallOutcome gaveUp = CallPeerProcess(PeerProcess::kBrowser, kBrowser, first, milliseconds(100));
  EXPECT_EQ(gaveUp.status, CallStatus::kTimedOut);
  EXPECT_TRUE(gaveUp.answer.isNull());

  const ObjectMessage second = ObjectMessage::ForApp("GetValue", true).Add("second");
  EXPECT_EQ(CallPeerProcess(PeerProcess::kBrowser, kBrowser, second, milliseconds(2000)).answer,
            Json::Value("second"));
  const ObjectMessage third = ObjectMessage::ForApp("GetValue", true).Add("third");
  EXPECT_EQ(CallPeerProcess(PeerProcess::kBrowser, kBrowser, third, milliseconds(2000)).answer,
            Json::Value("third"));

  close(toHost);
  int status = 0;
  waitpid(host, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A text of `size` bytes that differs with `seed` at every place, so that a text cut short or
// mixed with an earlier one shows.
std::string PatternText(std::size_t size, int seed) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return text;
}

// The host in a process of its own answers each call with PatternText of the size its first
// argument names: answers far beyond the slot's first room, growing and shrinking, arrive
// whole and are never taken for each other.
TEST_F(PeerMessagingTest, AnswersOfAnySizeArriveWhole) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t host = fork();
  if (host == 0) {
    close(pipeFds[1]);
    while (auto delivery = PipeTransport::ReadDelivery(pipeFds[0])) {
      const Json::Value& size = delivery->message.Argument(0);
      Answer(*delivery, PatternText(size.asUInt(), size.asInt() % 26));
    }
    _exit(0);
  }
  close(pipeFds[0]);
  SetPeerTransport(std::make_shared<PipeTransport>(pipeFds[1]));
  for (const int size : {0, 10, 5000, 1 << 20, 100, 3 << 20, 4095, 4096, 4097}) {
    SCOPED_TRACE(size);
    const ObjectMessage call = ObjectMessage::ForApp("GetSource", true).Add(size);
    const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, milliseconds(10000));
    ASSERT_EQ(outcome.status, CallStatus::kAnswered);
    ASSERT_TRUE(outcome.answer.isString());
    EXPECT_TRUE(outcome.answer.asString() == PatternText(size, size % 26));
  }
  close(pipeFds[1]);
  int status = 0;
  waitpid(host, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every kind of answer reads back as it was filed.
TEST_F(PeerMessagingTest, AnswersKeepTheirKind) {
  Json::Value object;
  object["a"] = Json::Value(Json::arrayValue);
  object["a"].append(1.5);
  object["a"].append("x\"y");
  object["b"] = Json::Value::null;
  const Json::Value answers[] = {
      Json::Value(true), Json::Value(false), Json::Value(0), Json::Value(-7),
      Json::Value(Json::LargestUInt(1) << 63), Json::Value(0.1), Json::Value(""),
      Json::Value(std::string("nul\0inside", 10)), Json::Value("\xc3\xa9t\xc3\xa9"), object,
      Json::Value(Json::arrayValue), Json::Value(Json::objectValue)};
  for (const Json::Value& answer : answers) {
    SCOPED_TRACE(answer.toStyledString());
    SetPeerTransport(std::make_shared<DirectTransport>(
        [&](const PeerDelivery& delivery) { Answer(delivery, answer); }));
    const ObjectMessage call = ObjectMessage::ForApp("GetValue", true);
    const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, kCallTimeout);
    EXPECT_EQ(outcome.answer.type(), answer.type());
    EXPECT_EQ(outcome.answer, answer);
  }
}

// A host that is killed while a caller waits for it without time-out: the caller stops
// waiting instead of hanging.
TEST_F(PeerMessagingTest, ACallerStopsWaitingWhenItsHostIsKilled) {
  int toHost[2];
  int received[2];
  ASSERT_EQ(pipe(toHost), 0);
  ASSERT_EQ(pipe(received), 0);
  const pid_t host = fork();
  if (host == 0) {
    close(toHost[1]);
    close(received[0]);
    // Takes the call, says so, and never answers.
    if (PipeTransport::ReadDelivery(toHost[0])) {
      const char byte = 1;
      if (write(received[1], &byte, 1) != 1) _exit(1);
    }
    pause();
    _exit(0);
  }
  close(toHost[0]);
  close(received[1]);
  HostInstanceId() = std::to_string(host);
  SetPeerTransport(std::make_shared<PipeTransport>(toHost[1]));
  int status = 0;
  // Reaped at once: a process not yet reaped still counts as running.
  std::thread killer([&] {
    char byte = 0;
    if (read(received[0], &byte, 1) == 1) kill(host, SIGKILL);
    waitpid(host, &status, 0);
  });
  const ObjectMessage call = ObjectMessage::ForApp("SelectDir", true);
  const auto start = Clock::now();
  const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, kNoCallTimeout);
  const auto waited = Clock::now() - start;
  killer.join();
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(outcome.answer.isNull());
  EXPECT_LT(waited, milliseconds(20 * kCallWaitSlice.count()));
  close(toHost[1]);
  close(received[0]);
  HostInstanceId().clear();
}

// Sends through one end of a socket pair, as a page's channel does; the peer is gone once the
// other end closed.
class SocketTransport : public PeerTransport {
 public:
  explicit SocketTransport(int fd) : channel_(MessageChannel::Adopt(fd)) {}
  void SendToPeer(PeerProcess, int browserId, const ObjectMessage& message) override {
    if (!channel_->Send(browserId, message.name.c_str(), ObjectMessageParameters(message))) {
      throw std::runtime_error("closed");
    }
    channel_->Flush(kCallTimeout);
  }
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t, const ObjectMessage& message) override {
    SendToPeer(target, browserId, message);
  }
  bool PeerGone(PeerProcess, int) override { return channel_->Broken(); }

 private:
  std::shared_ptr<MessageChannel> channel_;
};

// The answering process takes the call and then its end of the channel closes (it crashed, or
// closed the view) while its process id still runs: the caller stops waiting well before its
// time-out, with or without one.
TEST_F(PeerMessagingTest, ACallEndsSoonWhenTheChannelToItsAnswererCloses) {
  const struct {
    const char* what;
    std::chrono::milliseconds timeout;
  } cases[] = {{"a call with a time-out", milliseconds(60000)}, {"a call without one", kNoCallTimeout}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    // The host's process is this one, alive: only the channel says that nobody answers.
    HostInstanceId() = std::to_string(getpid());
    SetPeerTransport(std::make_shared<SocketTransport>(fds[0]));
    std::thread answerer([fd = fds[1]] {
      char byte = 0;
      // The call's first byte arrived: the answerer's end goes.
      while (recv(fd, &byte, 1, 0) < 0 && errno == EINTR) {
      }
      close(fd);
    });
    const ObjectMessage call = ObjectMessage::ForApp("SelectDir", true);
    const auto start = Clock::now();
    const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, c.timeout);
    const auto waited = Clock::now() - start;
    answerer.join();
    EXPECT_TRUE(outcome.answer.isNull());
    EXPECT_LT(waited, milliseconds(20 * kCallWaitSlice.count()));
    if (c.timeout.count() > 0) {
      EXPECT_EQ(outcome.status, CallStatus::kTimedOut);
      EXPECT_NE(Logged().find("SelectDir of browser " + std::to_string(kBrowser) + ": no answer, the other side is gone"),
                std::string::npos)
          << Logged();
    }
    SetPeerTransport(nullptr);
  }
  HostInstanceId().clear();
}

// A web process's transport with a way straight to other pages: the host answers what comes to
// it; the page's way takes a read or not, answers it or goes.
class PageWayTransport : public PeerTransport {
 public:
  enum class Way { kNone, kAnswers, kGoes };
  explicit PageWayTransport(Way way) : way_(way) {}
  void SendToPeer(PeerProcess, int browserId, const ObjectMessage& message) override {
    ++hostCalls;
    Answer(PeerDelivery{PeerProcess::kBrowser, browserId, 0, message}, Json::Value("through the host"));
  }
  void PostToPeer(PeerProcess target, int browserId, std::uint64_t, const ObjectMessage& message) override {
    SendToPeer(target, browserId, message);
  }
  bool SendToPage(int browserId, int targetBrowserId, const ObjectMessage& message) override {
    if (way_ == Way::kNone) return false;
    EXPECT_EQ(targetBrowserId, kTarget);
    if (way_ == Way::kAnswers) Answer(PeerDelivery{PeerProcess::kRenderer, browserId, 0, message}, Json::Value("straight"));
    return true;
  }
  bool PageGone(int, int) override { return way_ == Way::kGoes; }
  void PageReadEnded(int, int targetBrowserId, bool straight, bool answered) override {
    EXPECT_EQ(targetBrowserId, kTarget);
    ended.push_back({straight, answered});
  }

  static constexpr int kTarget = 12;
  int hostCalls = 0;
  std::vector<std::pair<bool, bool>> ended;

 private:
  Way way_;
};

// A read of another page goes straight when the transport takes it, else through the host; the
// transport hears how it ended, and a way that went ends the wait well before its time-out.
TEST_F(PeerMessagingTest, AReadOfAnotherPageGoesStraightWhenItCanAndEndsWhenItsWayGoes) {
  using Way = PageWayTransport::Way;
  const struct {
    const char* what;
    Way way;
    CallStatus status;
    const char* answer;
    int hostCalls;
    std::pair<bool, bool> ended;
  } cases[] = {
      {"no way straight", Way::kNone, CallStatus::kAnswered, "through the host", 1, {false, true}},
      {"answered straight", Way::kAnswers, CallStatus::kAnswered, "straight", 0, {true, true}},
      {"the way went", Way::kGoes, CallStatus::kTimedOut, nullptr, 0, {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(ProcessSettings().logs.host_log_path.c_str());
    auto transport = std::make_shared<PageWayTransport>(c.way);
    SetPeerTransport(transport);
    ObjectMessage read = ObjectMessage::ForWin("Source", true, "other");
    read.Add(kBrowser);
    const auto start = Clock::now();
    const CallOutcome outcome = CallPeerPage(kBrowser, PageWayTransport::kTarget, read, milliseconds(60000));
    EXPECT_LT(Clock::now() - start, milliseconds(20 * kCallWaitSlice.count()));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.answer, c.answer != nullptr ? Json::Value(c.answer) : Json::Value());
    EXPECT_EQ(transport->hostCalls, c.hostCalls);
    const std::vector<std::pair<bool, bool>> ended{c.ended};
    EXPECT_EQ(transport->ended, ended);
    if (c.way == Way::kGoes) EXPECT_NE(Logged().find("no answer, the other side is gone"), std::string::npos) << Logged();
    SetPeerTransport(nullptr);
  }
}

TEST_F(PeerMessagingTest, TwoBrowsersNeverTakeEachOthersAnswers) {
  constexpr int kOther = 8;
  OpenSharedState(kOther);
  const ObjectMessage theirs = ObjectMessage::ForApp("GetValue", true);
  const std::string key = ProcessSettings().app_name + "GetValue";
  // The other browser's call is on its way: answered, its caller not yet woken.
  ExpectCallAnswer(kOther, theirs.sequence);
  ASSERT_TRUE(FileCallAnswer(kOther, theirs.sequence, key, "theirs"));
  ReleaseCallSemaphore(kOther, theirs.sequence);

  // Our call's answer filed for the other browser, or the other's for ours, reaches nobody.
  SetPeerTransport(std::make_shared<DirectTransport>([&](const PeerDelivery& delivery) {
    EXPECT_FALSE(FileCallAnswer(kOther, delivery.message.sequence, key, "mine"));
    EXPECT_FALSE(FileCallAnswer(kBrowser, theirs.sequence, key, "theirs"));
    ReleaseCallSemaphore(kOther, delivery.message.sequence);
  }));
  const ObjectMessage mine = ObjectMessage::ForApp("GetValue", true);
  EXPECT_EQ(CallPeerProcess(PeerProcess::kBrowser, kBrowser, mine, milliseconds(10)).status,
            CallStatus::kTimedOut);
  EXPECT_EQ(WaitCallSemaphore(kOther, milliseconds(0)), NamedSemaphore::WaitResult::kSignalled);
  EXPECT_EQ(TakeCallAnswer(kOther, theirs.sequence), std::optional<Json::Value>("theirs"));
}

}  // namespace
}  // namespace duvo3

namespace duvo3 {
namespace {

TEST_F(PeerMessagingTest, AWaitWithoutTimeOutEndsWhenNoAnswerCanOrNeedCome) {
  struct Case {
    const char* what;
    bool hostEnded;
    int wantedChecks;     // how many slices the caller still wants the answer (-1: always)
    int answerAfterMs;    // -1: never answered
    bool answered;
  } cases[] = {
      {"the host has ended", true, -1, -1, false},
      {"the caller no longer wants it", false, 2, -1, false},
      {"answered after several slices", false, -1, 700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostInstanceId() = c.hostEnded ? EndedProcessId() : std::to_string(getpid());
    std::thread answerer;
    SetPeerTransport(std::make_shared<DirectTransport>([&](const PeerDelivery& delivery) {
      if (c.answerAfterMs < 0) return;
      answerer = std::thread([delivery, after = c.answerAfterMs] {
        std::this_thread::sleep_for(milliseconds(after));
        Answer(delivery, "chosen");
      });
    }));
    int checks = 0;
    auto wanted = [&] { return c.wantedChecks < 0 || ++checks <= c.wantedChecks; };
    const ObjectMessage message = ObjectMessage::ForApp("SelectDir", true);
    const auto start = Clock::now();
    const CallOutcome outcome = CallPeerProcess(PeerProcess::kBrowser, kBrowser, message, kNoCallTimeout, wanted);
    const auto waited = Clock::now() - start;
    if (answerer.joinable()) answerer.join();
    EXPECT_TRUE(outcome.answered());
    EXPECT_EQ(outcome.answer.isNull(), !c.answered);
    EXPECT_LT(waited, milliseconds(c.answered ? c.answerAfterMs + 2 * kCallWaitSlice.count() : 4 * kCallWaitSlice.count()));
    if (c.answered) EXPECT_GE(waited, milliseconds(c.answerAfterMs));
  }
  HostInstanceId().clear();
}

}  // namespace
}  // namespace duvo3
