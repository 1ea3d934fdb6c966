// The navigations of a page's frames and their failures as the browser tells its handler, here
// without the page's web extension (so without frames' identifiers): each navigation is told
// once, in the order the view decided them, with the frame it went to, and a frame's document
// whose connection was refused fails after its navigation was told, while one that a newer
// navigation of its frame cancelled does not fail.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/local_http_server.h"
#include "engine_fixture.h"

namespace duvo3 {
namespace {

// A local port that takes connections and never answers: a request to it waits until it is
// cancelled.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // A connection waits to be taken.
  bool Asked() const {
    pollfd waiting{fd_, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Every navigation decision, navigation told and frame failure, in the order they came.
class FrameEventsHandler : public QuietHandler {
 public:
  void OnEvent(const std::shared_ptr<Browser>&, BrowserEvent& event) override {
    switch (event.kind) {
      case BrowserEventKind::kBeforeBrowse:
        decided.push_back(event.Get<NavigationRequest>().url);
        break;
      case BrowserEventKind::kNavigationPlaced: {
        const NavigationRequest& navigation = event.Get<NavigationRequest>();
        told.push_back(navigation.url);
        if (navigation.mainFrame) toldMain.push_back(navigation.url);
        seen.push_back("told " + navigation.url);
        break;
      }
      case BrowserEventKind::kResourceLoadComplete:
        resources.push_back(event.Get<ResourceLoad>());
        break;
      case BrowserEventKind::kFrameLoadError:
        failures.push_back(event.Get<FailedLoad>());
        seen.push_back("failed " + event.Get<FailedLoad>().failedUrl);
        break;
      default:
        break;
    }
  }
  std::vector<std::string> decided;
  std::vector<std::string> told;
  std::vector<std::string> toldMain;
  std::vector<FailedLoad> failures;
  std::vector<ResourceLoad> resources;
  std::vector<std::string> seen;
};

TEST(FrameNavigationsTest, EachNavigationIsToldOnceInOrderAndARefusedFrameFails) {
  const std::string folder = StartTestEngine("/tmp/duvo3-frame-navigations-test-XXXXXX");
  ASSERT_FALSE(folder.empty());
  LocalHttpServer server;
  SilentServer silent;
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/refused.html";
  server.Serve("/inner.html", 200, "text/html", "inner");
  server.Serve("/third.html", 200, "text/html", "third");
  server.Serve("/second.html", 200, "text/html", "second");
  server.Serve("/redirect", 302, "text/plain", "", {{"Location", "/second.html"}});
  server.Serve("/top.html", 200, "text/html",
               "<iframe name='named' src='/inner.html'></iframe>"
               "<iframe src='" + refused + "'></iframe>"
               "<iframe id='silent' src='" + silent.Url("/silent.html") + "'></iframe>"
               "<a id='go' target='named' href='/redirect'>go</a>");
  auto handler = std::make_shared<FrameEventsHandler>();
  std::shared_ptr<Browser> browser = ShowTestBrowser(handler, 300, 200);
  ASSERT_TRUE(browser);
  browser->LoadUrl(server.Url("/top.html"));
  // The silent frame's request waits; a new address of that frame cancels it. Then a link sends
  // the named frame through a redirect.
  ASSERT_TRUE(RunUntil([&] { return silent.Asked() && !handler->failures.empty(); }, 30));
  browser->EvaluateScript(
      "document.getElementById('silent').src = '/third.html';"
      "document.getElementById('go').click();");
  const std::string second = server.Url("/second.html");
  ASSERT_TRUE(RunUntil([&] {
    return handler->told.size() == handler->decided.size() && !handler->told.empty() &&
           handler->told.back() == second;
  }, 30));
  // The silent frame's request was cancelled: no failure of its frame.
  ASSERT_TRUE(RunUntil([&] {
    return std::any_of(handler->resources.begin(), handler->resources.end(), [&](const ResourceLoad& load) {
      return load.url == silent.Url("/silent.html") && load.status == kResourceLoadCanceled;
    });
  }, 30));

  // (The engine decides a frame's new address after the click's navigation.)
  std::vector<std::string> decided = handler->decided;
  std::sort(decided.begin(), decided.end());
  std::vector<std::string> expected = {server.Url("/top.html"), server.Url("/inner.html"), refused,
                                       silent.Url("/silent.html"), server.Url("/third.html"),
                                       server.Url("/redirect"), second};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(decided, expected);
  EXPECT_EQ(handler->told, handler->decided);
  EXPECT_EQ(handler->toldMain, std::vector<std::string>{server.Url("/top.html")});
  ASSERT_EQ(handler->failures.size(), 1u);
  EXPECT_EQ(handler->failures[0].failedUrl, refused);
  EXPECT_EQ(handler->failures[0].frameUrl, refused);
  EXPECT_EQ(handler->failures[0].error.code, -102);
  EXPECT_EQ(handler->failures[0].error.text, "ERR_CONNECTION_REFUSED");
  // The failed frame's navigation came first.
  const auto toldAt = std::find(handler->seen.begin(), handler->seen.end(), "told " + refused);
  const auto failedAt = std::find(handler->seen.begin(), handler->seen.end(), "failed " + refused);
  EXPECT_LT(toldAt, failedAt);
}

}  // namespace
}  // namespace duvo3
