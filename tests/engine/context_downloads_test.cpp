// Downloads of views of two engine contexts: each download is offered to the host once,
// whichever context's views were made last.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine/web_context.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

class CountingHandler : public QuietHandler {
 public:
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    if (event.kind == BrowserEventKind::kBeforeDownload) {
      ++offered;
      event.download->Continue(target + "-" + std::to_string(offered), false);
      event.taken = true;
    } else if (event.kind == BrowserEventKind::kDownloadUpdated) {
      const DownloadItemInfo& item = event.Get<DownloadEvent>().item;
      if (item.complete || item.canceled || !item.isValid) ++ended;
    }
  }
  std::string target;
  int offered = 0;
  int ended = 0;
};

TEST(ContextDownloadsTest, ADownloadIsOfferedOnceAfterViewsOfBothContexts) {
  const std::string folder = StartTestEngine("/tmp/duvo3-context-downloads-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(StartSeparateContext(folder));
  LocalHttpServer server;
  server.Serve("/file.bin", 200, "application/octet-stream", "0123456789",
               {{"Content-Disposition", "attachment; filename=\"file.bin\""}});

  // Views of the application context, then of the separate one, then of the first again.
  auto handler = std::make_shared<CountingHandler>();
  handler->target = folder + "/file.bin";
  std::shared_ptr<Browser> first = ShowTestBrowser(handler, 200, 100);
  BrowserOptions other;
  other.context = ContextKind::kSeparate;
  std::shared_ptr<Browser> second = Browser::Create(other, handler);
  std::shared_ptr<Browser> third = ShowTestBrowser(handler, 200, 100);
  ASSERT_TRUE(first && second && third);

  third->LoadUrl(server.Url("/file.bin"));
  ASSERT_TRUE(RunUntil([&] { return handler->ended > 0; }, 120));
  // Anything a second tracker would report arrives in the same turns of the loop.
  RunUntil([] { return false; }, 1);
  EXPECT_EQ(handler->offered, 1);
  EXPECT_EQ(handler->ended, 1);
}

}  // namespace
}  // namespace duvo3
