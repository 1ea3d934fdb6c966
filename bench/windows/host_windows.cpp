// The host with its windows: prints "loaded" when its start page has loaded; each line "open"
// on standard input makes the start page call dapp.createWin, and each new window's load end
// prints "window MS", the milliseconds since that call (the window's address carries the
// call's moment). A line "burst N" makes the start page call dapp.createWin N times in one
// script turn; each of those windows prints "window MS" since the burst's start. The end of the
// input closes the application.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <glib.h>

#include "engine/browser.h"
#include "host/browser/app_executor.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/startup/startup.h"
#include "lib/base/callback_guard.h"
#include "windows/browser/win_core.h"

namespace {

std::shared_ptr<duvo3::Browser>& StartPage() {
  static std::shared_ptr<duvo3::Browser> page;
  return page;
}

void OnLoadEnd(const std::shared_ptr<duvo3::Browser>& browser, bool failed) {
  if (failed) {
    std::printf("failed\n");
  } else if (!StartPage()) {
    StartPage() = browser;
    std::printf("loaded\n");
  } else {
    const std::string url = browser->Url();
    const std::string::size_type mark = url.find("t0=");
    if (mark == std::string::npos) return;
    const double called = std::strtod(url.c_str() + mark + 3, nullptr);
    std::printf("window %.1f\n", static_cast<double>(g_get_real_time()) / 1000.0 - called);
  }
  std::fflush(stdout);
}

gboolean OnCommand(GIOChannel* channel, GIOCondition, gpointer) {
  return duvo3::GuardCallback("OnBenchCommand", [&]() -> gboolean {
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
      // The end of the input ends the application as its start page's closing does.
      if (StartPage()) StartPage()->RequestClose();
      return FALSE;
    }
    const std::string command = line;
    g_free(line);
    if (!StartPage()) return TRUE;
    if (command.rfind("open", 0) == 0) {
      StartPage()->EvaluateScript("openWin()");
    } else if (command.rfind("burst ", 0) == 0) {
      const int count = std::atoi(command.c_str() + 6);
      if (count > 0) StartPage()->EvaluateScript("openWins(" + std::to_string(count) + ")");
    }
    return TRUE;
  }, FALSE);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 1);
  duvo3::InstallAppMessageExecutor();
  duvo3::InstallWindowOperations();
  duvo3::StartupInput input;
  input.modulePath = duvo3::ModulePath();
  for (int i = 1; i < argc; ++i) input.arguments.emplace_back(argv[i]);
  if (duvo3::RunStartup(input) != duvo3::StartupOutcome::kGoOn) return 2;
  duvo3::BrowserClient::SetLoadEndObserver(OnLoadEnd);
  GIOChannel* input_channel = g_io_channel_unix_new(0);
  g_io_add_watch(input_channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnCommand, nullptr);
  return duvo3::RunBrowserEngine();
}
