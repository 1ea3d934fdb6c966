// Each kind's executor table against its request rows: every message the browser process
// carries out has a row, every row has an executor, and both say the same about how a
// waiting caller is answered. (The senders are held to the same rows by their call frames,
// which refuse to send a message that does not fit its row.)
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>

#include "host/browser/app_executor.h"
#include "host/common/protocol/app_protocol.h"
#include "host/common/protocol/iepage_protocol.h"
#include "host/common/protocol/page_protocol.h"
#include "host/common/protocol/win_protocol.h"
#include "host/test_kind/widget_messages.h"
#include "host/test_kind/widget_protocol.h"
#include "iepage/browser/ie_page_executor.h"
#include "services/browser/tray_executor.h"
#include "services/common/tray_protocol.h"
#include "windows/browser/page_executor.h"
#include "windows/browser/win_executor.h"

namespace duvo3::testing {
namespace {

bool IsDecision(const std::string& name) { return name.rfind(kContinuePrefix, 0) == 0; }

// The executor's "Continue_" row carries out every decision: it stands for each decision row.
template <typename Context>
void ExpectTheSameMessages(std::span<const ExecutorRow<Context>> executor,
                           std::span<const RequestSchema> requests) {
  std::set<std::string> executed;
  const ExecutorRow<Context>* decisions = nullptr;
  for (const ExecutorRow<Context>& row : executor) {
    const std::string name = row.name;
    EXPECT_TRUE(executed.insert(name).second) << "two executor rows for " << name;
    if (name == kContinuePrefix) {
      decisions = &row;
      continue;
    }
    const RequestSchema* request = FindRequestSchema(requests, name);
    if (request == nullptr) {
      ADD_FAILURE() << "the executor carries out " << name << ", which has no request row";
      continue;
    }
    EXPECT_EQ(request->rule, row.rule) << "the reply rules of " << name << " differ";
  }
  std::set<std::string> declared;
  for (const RequestSchema& request : requests) {
    EXPECT_TRUE(declared.insert(request.message).second) << "two request rows for " << request.message;
    EXPECT_LE(request.optional, request.items.size()) << request.message;
    if (IsDecision(request.message)) {
      if (decisions == nullptr) {
        ADD_FAILURE() << "no executor row carries out the decision " << request.message;
      } else {
        EXPECT_EQ(request.rule, decisions->rule) << "the reply rules of " << request.message << " differ";
      }
      continue;
    }
    EXPECT_TRUE(executed.count(request.message) == 1u) << "no executor row carries out " << request.message;
  }
  if (decisions != nullptr) {
    const bool anyDecision =
        std::any_of(requests.begin(), requests.end(), [](const RequestSchema& r) { return IsDecision(r.message); });
    EXPECT_TRUE(anyDecision) << "the executor takes decisions that have no request rows";
  }
}

TEST(RequestsContract, App) { ExpectTheSameMessages(AppMessageTable(), AppRequests()); }
TEST(RequestsContract, Win) { ExpectTheSameMessages(WinMessageTable(), WinRequests()); }
TEST(RequestsContract, Page) { ExpectTheSameMessages(PageMessageTable(), PageRequests()); }
TEST(RequestsContract, IePage) { ExpectTheSameMessages(IePageMessageTable(), IePageRequests()); }
TEST(RequestsContract, Tray) { ExpectTheSameMessages(TrayMessageTable(), TrayRequests()); }
// The kind the tests add from outside the host is held to its rows as the others are.
TEST(RequestsContract, Widget) { ExpectTheSameMessages(WidgetMessageTable(), WidgetRequests()); }

// The check itself: a table with a message too many, a row too many and a rule that differs
// fails on each of them.
struct Probe {};
void Nothing(Probe&, const MessageSource&, const ObjectMessage&) {}

TEST(RequestsContract, FailsOnAMissingRowAMissingExecutorAndADifferentRule) {
  const ExecutorRow<Probe> executor[] = {
      {"Open", ReplyRule::kNoReply, Nothing},
      {"Ask", ReplyRule::kAnsweredNow, Nothing},
      {"Unlisted", ReplyRule::kNoReply, Nothing},
      {kContinuePrefix, ReplyRule::kNoReply, Nothing},
  };
  const std::vector<RequestSchema> requests = {
      {"Open", ReplyRule::kNoReply, {}},
      {"Ask", ReplyRule::kAnsweredLater, {}},
      {"Forgotten", ReplyRule::kNoReply, {}},
      {"Continue_OnGo", ReplyRule::kNoReply, {}},
  };
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    ExpectTheSameMessages<Probe>(executor, requests);
  }
  std::vector<std::string> messages;
  for (int i = 0; i < failures.size(); ++i) messages.push_back(failures.GetTestPartResult(i).message());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_NE(messages[0].find("Ask"), std::string::npos);
  EXPECT_NE(messages[1].find("Unlisted"), std::string::npos);
  EXPECT_NE(messages[2].find("Forgotten"), std::string::npos);
}

}  // namespace
}  // namespace duvo3::testing
