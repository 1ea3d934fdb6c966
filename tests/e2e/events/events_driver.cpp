// The host as the program runs it (start-up, then the engine), with a second, hidden browser
// whose page listens to the application browser's events, as a window of the application
// would. Probe messages of the test pages stand in for the listener registration of the
// application's message executor: they write the same listener table.
#include <cstdlib>
#include <string>


#include "e2e/support/driver_report.h"
#include "engine/browser.h"
#include "host/browser/listeners.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/event_routing.h"
#include "host/browser/main_window.h"
#include "host/startup/startup.h"

namespace {

using duvo3::e2e::Report;

std::shared_ptr<duvo3::Browser>& ListenerBrowser() {
  static std::shared_ptr<duvo3::Browser> browser;
  return browser;
}

void OpenListenerBrowser() {
  const char* page = std::getenv("DUVO3_E2E_LISTENER_PAGE");
  if (page == nullptr || ListenerBrowser()) return;
  ListenerBrowser() = duvo3::e2e::OpenHiddenAppBrowser(page);
}

void ExecuteProbe(const duvo3::MessageSource& source, const duvo3::ObjectMessage& message) {
  if (duvo3::e2e::ExecuteCommonProbe(message)) return;
  const std::string text = duvo3::e2e::ProbeText(message);
  if (message.name == "ProbeListen") {
    duvo3::Listeners().Set(duvo3::ObjectAddress::App(), text, source.browserId, 0);
  } else if (message.name == "ProbeUnlisten") {
    duvo3::Listeners().Remove(duvo3::ObjectAddress::App(), text);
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
    duvo3::BrowserClient::SetExecutor(duvo3::ObjectKind::kApp,
                                      std::make_shared<duvo3::e2e::ProbeExecutor>(ExecuteProbe));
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
