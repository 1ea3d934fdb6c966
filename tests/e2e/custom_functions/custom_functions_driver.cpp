// The host as the program runs it (its application message executor, start-up, then the
// engine), with a second, hidden browser whose page calls the functions that the application
// browser's page shares, as a window of the application would; and a view related to the
// application browser, which the engine puts into the same web process (as it does a popup),
// whose page calls them from there.
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

#include "e2e/support/driver_report.h"
#include "engine/browser.h"
#include "host/browser/app_executor.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/main_window.h"
#include "host/startup/startup.h"
#include "lib/base/content_types.h"
#include "host/common/app_settings.h"

namespace {

std::shared_ptr<duvo3::Browser>& CallerBrowser() {
  static std::shared_ptr<duvo3::Browser> browser;
  return browser;
}

void OpenCallerBrowser() {
  const char* page = std::getenv("DUVO3_E2E_CALLER_PAGE");
  if (page == nullptr || CallerBrowser()) return;
  CallerBrowser() = duvo3::e2e::OpenHiddenAppBrowser(page);
}

// A bare view of the engine: the host does not know it, so its page reports through the
// owner's functions.
void OpenSiblingView() {
  const char* page = std::getenv("DUVO3_E2E_SIBLING_PAGE");
  std::shared_ptr<duvo3::Browser> app = duvo3::AppBrowser();
  if (page == nullptr || !app) return;
  GtkWidget* view = webkit_web_view_new_with_related_view(app->view());
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show(view);
  gtk_widget_realize(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           (std::string(duvo3::kAppSchemePrefix) + duvo3::ProcessSettings().app_id + "/" + page).c_str());
}

int RunEngineWithCaller() {
  duvo3::BrowserClient::SetLoadEndObserver(
      [](const std::shared_ptr<duvo3::Browser>& browser, bool failed) {
        const bool app = browser == duvo3::AppBrowser();
        duvo3::e2e::Report(std::string(app ? "app" : "caller") + (failed ? " load failed " : " load end ") +
                           std::to_string(browser->id()));
        // The owner's page has shared its object by the end of its load.
        if (app && !failed) {
          OpenCallerBrowser();
          OpenSiblingView();
        }
      });
  const int code = duvo3::RunBrowserEngine();
  CallerBrowser().reset();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  duvo3::InstallAppMessageExecutor();
  return duvo3::RunHostProcess(argc, argv, RunEngineWithCaller);
}
