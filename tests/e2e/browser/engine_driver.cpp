// The host process as the program will run it (start-up, then the engine), with executors
// for the probe messages that the test pages send: a report line, an echo answered as a
// waiting call, and a request to close the application browser.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <glib.h>

#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/main_window.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/startup/startup.h"
#include "lib/base/app_values.h"
#include "platform/copydata/copy_data_protocol.h"

namespace {

void Report(const std::string& line) {
  const char* path = std::getenv("DUVO3_E2E_REPORT");
  if (path == nullptr) return;
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
}

void ExecuteProbe(const duvo3::MessageSource& source, const duvo3::ObjectMessage& message) {
  const Json::Value& argument = message.Argument(0);
  const std::string text = argument.isString() ? argument.asString() : std::string();
  if (message.name == "ProbeReport") {
    Report(text);
  } else if (message.name == "ProbeEcho") {
    Json::Value answer(Json::objectValue);
    answer["data"] = text + " back";
    duvo3::ReplyStorePut(
        duvo3::ReplyKey(duvo3::AppName() + message.name, source.browserId, message.sequence),
        answer);
  } else if (message.name == "ProbeFailing") {
    // An executor that fails: the router logs it and does not release the waiting caller,
    // which comes back after its time-out, empty-handed.
    throw std::runtime_error("probe failure");
  } else if (message.name == "ProbeClose") {
    g_idle_add(
        [](gpointer) -> gboolean {
          if (auto browser = duvo3::AppBrowser()) browser->RequestClose();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("GDK_BACKEND", "x11", 1);
  duvo3::StartupInput input;
  input.modulePath = duvo3::ModulePath();
  for (int i = 1; i < argc; ++i) input.arguments.emplace_back(argv[i]);
  if (!duvo3::RunStartup(input)) return 0;
  duvo3::BrowserClient::SetExecutor("app", ExecuteProbe);
  duvo3::BrowserClient::SetLoadEndObserver(
      [](const std::shared_ptr<duvo3::Browser>&, bool failed) {
        Report(failed ? "host: load failed" : "host: load end");
      });
  duvo3::SetMainWindowCopyDataHandler([](std::uint32_t dwData, const std::string& data) {
    Report("copydata: " + std::to_string(dwData) + " " + duvo3::CopyDataText(data));
  });
  const int code = duvo3::RunBrowserEngine();
  Report("host: exit " + std::to_string(code));
  return code;
}
