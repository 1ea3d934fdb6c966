// The host process as the program will run it (start-up, then the engine), with executors
// for the probe messages that the test pages send: a report line, an echo answered as a
// waiting call, and a request to close the application browser.
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "e2e/support/driver_report.h"
#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/main_window.h"
#include "host/common/call_semaphore.h"
#include "host/common/reply_store.h"
#include "host/common/shared_state.h"
#include "host/startup/startup.h"
#include "platform/copydata/copy_data_protocol.h"
#include "host/common/app_settings.h"

namespace {

using duvo3::e2e::Report;

// With DUVO3_E2E_AWAIT_SECOND_START set, the page's close waits for a second start's command
// line: the test starts that second instance once the page has loaded, and on a busy machine
// it may take longer to look for this one than the page takes to finish.
bool g_secondStartCame = false;
std::optional<duvo3::ObjectMessage> g_heldClose;

bool AwaitsSecondStart() { return std::getenv("DUVO3_E2E_AWAIT_SECOND_START") != nullptr; }

void ExecuteProbe(const duvo3::MessageSource& source, const duvo3::ObjectMessage& message) {
  if (message.name == "ProbeClose" && AwaitsSecondStart() && !g_secondStartCame) {
    g_heldClose = message;
    return;
  }
  if (duvo3::e2e::ExecuteCommonProbe(message)) return;
  if (message.name == "ProbeEcho") {
    duvo3::FileCallAnswer(source.browserId, message.sequence, duvo3::ProcessSettings().app_name + message.name,
                          duvo3::e2e::ProbeText(message) + " back");
  } else if (message.name == "ProbeFailing") {
    // An executor that fails: the router logs it and releases the waiting caller at once,
    // empty-handed.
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
    g_secondStartCame = true;
    if (g_heldClose) {
      duvo3::e2e::ExecuteCommonProbe(*g_heldClose);
      g_heldClose.reset();
    }
  });
  const int code = duvo3::RunBrowserEngine();
  Report("host: exit " + std::to_string(code));
  return code;
}

}  // namespace

int main(int argc, char** argv) { return duvo3::RunHostProcess(argc, argv, RunProbedEngine); }
