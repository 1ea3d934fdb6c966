#include "host/browser/app_executor.h"
#include "host/browser/browser_engine.h"
#include "host/startup/startup.h"
#include "iepage/browser/ie_cookies.h"
#include "iepage/browser/ie_page_core.h"
#include "services/browser/tray_executor.h"
#include "windows/browser/win_core.h"

int main(int argc, char** argv) {
  duvo3::InstallAppMessageExecutor();
  duvo3::InstallWindowOperations();
  duvo3::InstallIePageOperations();
  duvo3::InstallIeCookieOperations();
  duvo3::InstallTrayOperations();
  return duvo3::RunHostProcess(argc, argv, duvo3::RunBrowserEngine);
}
