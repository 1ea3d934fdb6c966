// The host process as the program will run it (start-up, then the engine), with executors
// for the probe messages that the test pages send: a report line, an echo answered as a
// waiting call, and a request to close the application browser.
#include <stdexcept>
#include <string>

#include "e2e/support/driver_report.h"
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

using duvo3::e2e::Report;

void ExecuteProbe(const duvo3::MessageSource& source, const duvo3::ObjectMessage& message) {
  if (duvo3::e2e::ExecuteCommonProbe(message)) return;
  if (message.name == "ProbeEcho") {
    Json::Value answer(Json::objectValue);
    answer["data"] = duvo3::e2e::ProbeText(message) + " back";
    duvo3::ReplyStorePut(
        duvo3::ReplyKey(duvo3::AppName() + message.name, source.browserId, message.sequence),
        answer);
  } else if (message.name == "ProbeFailing") {
    // An executor that fails: the router logs it and does not release the waiting caller,
    // which comes back after its time-out, empty-handed.
    throw std::runtime_error("probe failure");
  }
}

// The engine with the probe's executor and observers in place.
int RunProbedEngine() {
  duvo3::BrowserClient::SetExecutor(duvo3::ObjectKind::kApp,
                                    std::make_shared<duvo3::e2e::ProbeExecutor>(ExecuteProbe));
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

}  // namespace

int main(int argc, char** argv) { return duvo3::RunHostProcess(argc, argv, RunProbedEngine); }
