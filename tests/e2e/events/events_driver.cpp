// The host as the program runs it (start-up, then the engine), with a second, hidden browser
// whose page listens to the application browser's events, as a window of the application
// would. Probe messages of the test pages stand in for the listener registration of the
// application's message executor: they write the same listener table.
#include <cstdlib>
#include <string>

#include <gtk/gtk.h>

#include "e2e/support/driver_report.h"
#include "engine/browser.h"
#include "host/browser/app_listeners.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/event_routing.h"
#include "host/browser/main_window.h"
#include "host/startup/startup.h"
#include "lib/base/app_values.h"
#include "lib/base/content_types.h"

namespace {

using duvo3::e2e::Report;

std::shared_ptr<duvo3::Browser>& ListenerBrowser() {
  static std::shared_ptr<duvo3::Browser> browser;
  return browser;
}

void OpenListenerBrowser() {
  const char* url = std::getenv("DUVO3_E2E_LISTENER_PAGE");
  if (url == nullptr || ListenerBrowser()) return;
  duvo3::BrowserOptions options;
  options.runHidden = true;
  auto browser = duvo3::Browser::Create(options, duvo3::BrowserClientInstance());
  if (!browser) return;
  // Realized, never shown, like the hidden main window.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), browser->widget());
  gtk_widget_show(browser->widget());
  gtk_widget_realize(window);
  ListenerBrowser() = browser;
  browser->LoadUrl(std::string(duvo3::kAppSchemePrefix) + duvo3::AppId() + "/" + url);
}

void ExecuteProbe(const duvo3::MessageSource& source, const duvo3::ObjectMessage& message) {
  if (duvo3::e2e::ExecuteCommonProbe(message)) return;
  const std::string text = duvo3::e2e::ProbeText(message);
  if (message.name == "ProbeListen") {
    duvo3::AppListeners().SetListener(source.browserId, 0, text);
  } else if (message.name == "ProbeUnlisten") {
    duvo3::AppListeners().RemoveListener(text);
  } else if (message.name == "ProbeNavigate") {
    if (auto browser = duvo3::AppBrowser()) browser->LoadUrl(text);
  }
}

// The engine with the probe's observers in place.
int RunProbedEngine() {
  duvo3::BrowserClient::SetLoadEndObserver([](const std::shared_ptr<duvo3::Browser>& browser,
                                               bool failed) {
    const bool app = browser == duvo3::AppBrowser();
    Report(std::string("host: ") + (app ? "app" : "other") + (failed ? " load failed " : " load end ") +
           browser->Url());
    if (!app) return;
    // The engine's start installs the application's own executor; the probe's takes its
    // place once the engine runs.
    duvo3::BrowserClient::SetExecutor("app", ExecuteProbe);
    OpenListenerBrowser();
  });
  // Texts sent to the hidden main window are the application's "OnProcessMessage".
  duvo3::SetMainWindowCopyDataHandler(
      [](std::uint32_t, const std::string& data) { duvo3::RouteCopyData(data); });
  const int code = duvo3::RunBrowserEngine();
  ListenerBrowser().reset();
  Report("host: exit " + std::to_string(code));
  return code;
}

}  // namespace

int main(int argc, char** argv) { return duvo3::RunHostProcess(argc, argv, RunProbedEngine); }
