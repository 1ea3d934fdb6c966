// The host (start-up and engine) that prints "loaded" when its start page has loaded and then
// closes its application browser.
#include <cstdio>

#include <glib.h>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/startup/startup.h"

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 1);
  duvo3::StartupInput input;
  input.modulePath = duvo3::ModulePath();
  for (int i = 1; i < argc; ++i) input.arguments.emplace_back(argv[i]);
  if (duvo3::RunStartup(input) != duvo3::StartupOutcome::kGoOn) return 2;
  duvo3::BrowserClient::SetLoadEndObserver(
      [](const std::shared_ptr<duvo3::Browser>& browser, bool failed) {
        std::printf(failed ? "failed\n" : "loaded\n");
        std::fflush(stdout);
        browser->RequestClose();
      });
  return duvo3::RunBrowserEngine();
}
