// What a page of a real view reports to its handler about new browsers and its resources: a
// link with a target asks the host first (and is dropped when the host takes it), a script's
// window.open is a popup the host may cancel, and each resource's end is told with how it
// ended.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/browser.h"
#include "engine/engine_test_support.h"
#include "engine/web_context.h"

namespace duvo3 {
namespace {

class RecordingHandler : public QuietHandler {
 public:
  void OnTitleChange(const std::shared_ptr<Browser>&, const std::string& text) override {
    title = text;
  }
  // The link's navigation is taken over; anything else goes on to the popup.
  bool OnOpenUrlFromTab(const std::shared_ptr<Browser>&, const PopupRequest& request) override {
    openedFromTab.push_back(request);
    return request.url.find("linked.html") != std::string::npos;
  }
  bool OnBeforePopup(const std::shared_ptr<Browser>&, const PopupRequest& request) override {
    popups.push_back(request);
    return true;
  }
  void OnResourceLoadComplete(const std::shared_ptr<Browser>&, const ResourceLoad& load) override {
    resources.push_back(load);
  }
  std::string title;
  std::vector<PopupRequest> openedFromTab;
  std::vector<PopupRequest> popups;
  std::vector<ResourceLoad> resources;
};

const ResourceLoad* FindResource(const std::vector<ResourceLoad>& loads, const std::string& name) {
  for (const ResourceLoad& load : loads) {
    if (load.url.size() >= name.size() &&
        load.url.compare(load.url.size() - name.size(), name.size(), name) == 0) {
      return &load;
    }
  }
  return nullptr;
}

// The refused certificate's TLS flags name the host's error, the first fault counting.
TEST(CertificateErrorCodeTest, FlagsMapToTheHostsCertificateErrors) {
  struct Case {
    GTlsCertificateFlags flags;
    int code;
  };
  const Case cases[] = {
      {G_TLS_CERTIFICATE_UNKNOWN_CA, -202},
      {G_TLS_CERTIFICATE_BAD_IDENTITY, -200},
      {G_TLS_CERTIFICATE_EXPIRED, -201},
      {G_TLS_CERTIFICATE_NOT_ACTIVATED, -201},
      {G_TLS_CERTIFICATE_REVOKED, -206},
      {G_TLS_CERTIFICATE_INSECURE, -208},
      {G_TLS_CERTIFICATE_GENERIC_ERROR, -207},
      {GTlsCertificateFlags(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY), -200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CertificateErrorCode(c.flags), c.code) << c.flags;
  }
}

TEST(NewBrowsersTest, LinksPopupsAndResourcesReachTheHandler) {
  setenv("GDK_BACKEND", "x11", 1);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
  char folderTemplate[] = "/tmp/duvo3-new-browsers-test-XXXXXX";
  const std::string folder = mkdtemp(folderTemplate);
  std::ofstream(folder + "/style.css") << "body { color: black; }";
  std::ofstream(folder + "/page.html")
      << "<html><head><link rel=stylesheet href='style.css'></head><body>"
         "<a id=l href='linked.html' target='_blank'>link</a>"
         "<img src='missing.png'>"
         "<script>"
         "window.onload = function () {"
         "  document.getElementById('l').click();"
         "  var opened = window.open('opened.html', 'w', 'width=200,height=100');"
         "  document.title = 'done ' + (opened === null);"
         "};"
         "</script></body></html>";
  WebContextOptions options;
  options.dataFolder = folder + "/data";
  options.extensionsFolder = folder + "/no-extensions";
  ASSERT_TRUE(WebContext::Initialize(options));
  auto handler = std::make_shared<RecordingHandler>();
  std::shared_ptr<Browser> browser = Browser::Create(BrowserOptions{}, handler);
  ASSERT_TRUE(browser);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show_all(window);
  browser->LoadUrl("file://" + folder + "/page.html");

  ASSERT_TRUE(RunUntil(
      [&] {
        return !handler->title.empty() && !handler->popups.empty() &&
               FindResource(handler->resources, "missing.png") != nullptr;
      },
      30))
      << "title '" << handler->title << "', " << handler->popups.size() << " popups, "
      << handler->resources.size() << " resources";

  // The cancelled popup gave the script nothing.
  EXPECT_EQ(handler->title, "done true");
  ASSERT_FALSE(handler->openedFromTab.empty());
  EXPECT_NE(handler->openedFromTab.front().url.find("linked.html"), std::string::npos);
  // The link taken over never became a popup; the script's window did.
  for (const PopupRequest& popup : handler->popups) {
    EXPECT_EQ(popup.url.find("linked.html"), std::string::npos) << popup.url;
  }
  EXPECT_NE(handler->popups.back().url.find("opened.html"), std::string::npos);
  EXPECT_EQ(handler->popups.back().disposition, kDispositionNewPopup);

  struct Expected {
    const char* name;
    int status;
  };
  const Expected expected[] = {
      {"page.html", kResourceLoadSuccess},
      {"style.css", kResourceLoadSuccess},
      {"missing.png", kResourceLoadFailed},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const ResourceLoad* load = FindResource(handler->resources, e.name);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->status, e.status);
  }
  // The engine's teardown would wait for its web process; the test ends here.
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
}  // namespace duvo3
