#include "host/browser/app_executor.h"
#include "host/browser/browser_engine.h"
#include "host/browser/browser_process.h"
#include "host/common/app_settings.h"
#include "host/common/shared_state.h"
#include "host/startup/startup.h"
#include "iepage/browser/ie_cookies.h"
#include "iepage/browser/ie_page_core.h"
#include "lib/script/idle_work.h"
#include "services/browser/tray_executor.h"
#include "windows/browser/win_core.h"

int main(int argc, char** argv) {
  // The process's settings and its own context, made here for the whole run and never
  // destroyed: the engine's threads may still log while the process exits, and the browsers
  // the context holds must not be dropped after the engine's own state is gone.
  auto* settings = new duvo3::AppSettings;
  auto* browser_process = new duvo3::BrowserProcessContext;
  duvo3::InstallSettings(settings);
  duvo3::InstallBrowserProcess(browser_process);
  // Property writes come in floods (a window moved in a loop): their records are written once
  // the messages that came meanwhile are carried out.
  duvo3::SetDeferredMergeRunner(
      [](std::function<void()> work) { duvo3::RunWhenIdle("the deferred record writes", std::move(work)); });
  duvo3::InstallAppMessageExecutor();
  duvo3::InstallWindowOperations();
  duvo3::InstallIePageOperations();
  duvo3::InstallIeCookieOperations();
  duvo3::InstallTrayOperations();
  return duvo3::RunHostProcess(argc, argv, duvo3::RunBrowserEngine);
}
