#include "host/common/peer_messaging.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/common/call_semaphore.h"
#include "host/common/local_transports.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"
#include "lib/base/files.h"
#include "shared_state_fixture.h"

namespace duvo3 {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr int kBrowser = 7;

Json::Value Data(const Json::Value& value) {
  Json::Value wrapped;
  wrapped["data"] = value;
  return wrapped;
}

// What the host does with a waiting call: file the answer (when there is one) under the
// call's key, then release the caller.
void Answer(const PeerDelivery& delivery, const Json::Value& answer) {
  const std::string key =
      ReplyKey(ProcessSettings().app_name + delivery.message.name, delivery.browserId, delivery.message.sequence);
  if (!answer.isNull()) ReplyStorePut(key, Data(answer));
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
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, call, kCallTimeout));
  EXPECT_EQ(TakeCallReply(ProcessSettings().app_name + "GetCookie", kBrowser, call).asString(), "a=1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].browserId, kBrowser);
  EXPECT_EQ(seen[0].message.sequence, call.sequence);

  // A call answered without a value ends when released, not at its time-out.
  const ObjectMessage empty = ObjectMessage::ForApp("SetIECookie", true);
  const auto start = Clock::now();
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, empty, kCallTimeout));
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_TRUE(TakeCallReply(ProcessSettings().app_name + "SetIECookie", kBrowser, empty).isNull());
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
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, call, milliseconds(150)));
  EXPECT_GE(Clock::now() - start, milliseconds(145));
  EXPECT_TRUE(TakeCallReply("wGetTitle", kBrowser, call).isNull());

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
      const std::string key =
          ReplyKey(ProcessSettings().app_name + delivery.message.name, delivery.browserId, delivery.message.sequence);
      switch (c.host) {
        case Host::kAnswersValue:
          Answer(delivery, "a=1");
          break;
        case Host::kAnswersNothing:
          Answer(delivery, Json::Value());
          break;
        case Host::kFilesWithoutRelease:
          ReplyStorePut(key, Data("late"));
          break;
        case Host::kRefuses:
          throw std::runtime_error("gone");
      }
    }));
    const ObjectMessage call = ObjectMessage::ForApp("GetCookie", true);
    const CallOutcome outcome =
        CallPeerProcess(PeerProcess::kBrowser, kBrowser, call, ProcessSettings().app_name + "GetCookie", milliseconds(150));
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
  const std::string key = ProcessSettings().app_name + "GetValue";

  // Gives up after 100 ms; the answer comes at about 200 ms, while the next call waits.
  const ObjectMessage first = ObjectMessage::ForApp("GetValue", true).Add("first");
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, first, milliseconds(100)));
  EXPECT_TRUE(TakeCallReply(key, kBrowser, first).isNull());

  const ObjectMessage second = ObjectMessage::ForApp("GetValue", true).Add("second");
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, second, milliseconds(2000)));
  EXPECT_EQ(TakeCallReply(key, kBrowser, second).asString(), "second");

  // The late answer sits in the store until the browser's next waiting call clears it.
  const ObjectMessage third = ObjectMessage::ForApp("GetValue", true).Add("third");
  EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, third, milliseconds(2000)));
  EXPECT_EQ(TakeCallReply(key, kBrowser, third).asString(), "third");
  EXPECT_TRUE(TakeCallReply(key, kBrowser, first).isNull());

  close(toHost);
  int status = 0;
  waitpid(host, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PeerMessagingTest, TwoBrowsersNeverTakeEachOthersAnswers) {
  constexpr int kOther = 8;
  OpenSharedState(kOther);
  const ObjectMessage mine = ObjectMessage::ForApp("GetValue", true);
  const ObjectMessage theirs = ObjectMessage::ForApp("GetValue", true);
  const std::string key = ProcessSettings().app_name + "GetValue";
  ASSERT_TRUE(ReplyStorePut(ReplyKey(key, kOther, theirs.sequence), Data("theirs")));
  ASSERT_TRUE(ReplyStorePut(ReplyKey(key, kBrowser, mine.sequence), Data("mine")));
  ReleaseCallSemaphore(kOther, theirs.sequence);

  // Our own call purges only our browser's keys.
  SetPeerTransport(std::make_shared<DirectTransport>([](const PeerDelivery&) {}));
  const ObjectMessage next = ObjectMessage::ForApp("GetValue", true);
  SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, next, milliseconds(10));
  EXPECT_TRUE(TakeCallReply(key, kBrowser, mine).isNull());
  EXPECT_EQ(TakeCallReply(key, kOther, theirs).asString(), "theirs");
  EXPECT_EQ(WaitCallSemaphore(kOther, milliseconds(0)), NamedSemaphore::WaitResult::kSignalled);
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
    EXPECT_TRUE(SendToPeerProcess(PeerProcess::kBrowser, true, kBrowser, message, kNoCallTimeout, wanted));
    const auto waited = Clock::now() - start;
    if (answerer.joinable()) answerer.join();
    const Json::Value answer = TakeCallReply(ProcessSettings().app_name + "SelectDir", kBrowser, message);
    EXPECT_EQ(answer.isNull(), !c.answered);
    EXPECT_LT(waited, milliseconds(c.answered ? c.answerAfterMs + 2 * kCallWaitSlice.count() : 4 * kCallWaitSlice.count()));
    if (c.answered) EXPECT_GE(waited, milliseconds(c.answerAfterMs));
  }
  HostInstanceId().clear();
}

}  // namespace
}  // namespace duvo3
