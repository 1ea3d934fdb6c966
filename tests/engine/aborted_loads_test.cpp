// The network layer at times ends an HTTPS load whose certificate it refused as cancelled,
// though nobody cancelled it. The view makes such a load again without telling its handler,
// a few times, so that the load fails with what really went wrong; any other cancelled load is
// told at once.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

struct ToldError {
  int code;
  std::string url;
};

class LoadRecorder : public QuietHandler {
 public:
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    if (event.kind != BrowserEventKind::kLoadError) return;
    const FailedLoad& failed = event.Get<FailedLoad>();
    errors.push_back({failed.error.code, failed.failedUrl});
  }
  void OnLoadEnd(const std::shared_ptr<Browser>&, bool) override { ++ends; }
  std::vector<ToldError> errors;
  int ends = 0;
};

// What the engine reports when the network layer cancels the main frame's load before it is
// committed: the failure and then the end of the load.
void NetworkCancels(Browser& browser, const std::string& url) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  gboolean handled = FALSE;
  g_signal_emit_by_name(browser.view(), "load-failed", WEBKIT_LOAD_STARTED, url.c_str(), error,
                        &handled);
  g_error_free(error);
  g_signal_emit_by_name(browser.view(), "load-changed", WEBKIT_LOAD_FINISHED);
}

bool Told(const LoadRecorder& handler, const std::string& url, bool aborted) {
  for (const ToldError& error : handler.errors) {
    if (error.url == url && (error.code == -3) == aborted) return true;
  }
  return false;
}

TEST(AbortedLoadsTest, AnHttpsLoadCancelledByNobodyIsMadeAgain) {
  ASSERT_FALSE(StartTestEngine("/tmp/duvo3-aborted-loads-test-XXXXXX").empty());
  auto handler = std::make_shared<LoadRecorder>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 300, 200);
  ASSERT_TRUE(browser);
  const std::string origin = "127.0.0.1:" + std::to_string(ClosedPort());

  // Cancelled once: nothing is told; the load made again fails as it really fails (nobody
  // listens on the port), which is what the handler hears.
  const std::string once = "https://" + origin + "/once";
  NetworkCancels(*browser, once);
  EXPECT_TRUE(handler->errors.empty());
  EXPECT_EQ(handler->ends, 0);
  ASSERT_TRUE(RunUntil([&] { return Told(*handler, once, false); }, 120));
  EXPECT_FALSE(Told(*handler, once, true));

  // Cancelled every time it is made: made three times more, then told as an aborted load.
  const std::string always = "https://" + origin + "/always";
  for (int made = 1; made <= 4; ++made) {
    NetworkCancels(*browser, always);
    EXPECT_EQ(Told(*handler, always, true), made == 4) << "made " << made << " times";
  }

  // A plain HTTP load has no certificate: its cancelling is told at once.
  const std::string plain = "http://" + origin + "/plain";
  NetworkCancels(*browser, plain);
  EXPECT_TRUE(Told(*handler, plain, true));

  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
