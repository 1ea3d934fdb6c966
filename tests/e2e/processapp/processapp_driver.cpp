// The host as the program runs it, with its own web extension, plus a check of waiting
// messages from the host to a web process: once the application browser has loaded, it sends
// such messages to the page and notes whether the web process released the waiting side.
#include <chrono>
#include <string>

#include "e2e/support/driver_report.h"
#include "engine/browser.h"
#include "host/browser/browser_client.h"
#include "host/browser/browser_engine.h"
#include "host/browser/main_window.h"
#include "host/common/call_semaphore.h"
#include "lib/messaging/object_message.h"
#include "host/startup/startup.h"

namespace {

using namespace std::chrono_literals;

// A browser id that no browser has: a relayed answer names the browser that asked.
constexpr int kAskingBrowser = 424242;

using duvo3::e2e::Report;

bool Released(int browserId, std::chrono::milliseconds timeout) {
  return duvo3::WaitCallSemaphore(browserId, timeout) ==
         duvo3::NamedSemaphore::WaitResult::kSignalled;
}

// The host never waits on a web process in real use; here the wait only observes the release.
void CheckWaitingMessages(duvo3::Browser& browser) {
  const int id = browser.id();
  duvo3::CreateCallSemaphore(kAskingBrowser);
  duvo3::DrainCallSemaphore(id);
  duvo3::DrainCallSemaphore(kAskingBrowser);

  browser.SendProcessMessage(duvo3::ObjectMessage::ForWin("ProbeNotWaiting", false, "nowin"));
  Report(Released(id, 500ms) ? "not waiting: released" : "not waiting: left alone");

  browser.SendProcessMessage(duvo3::ObjectMessage::ForWin("ProbeWaiting", true, "nowin"));
  Report(Released(id, 3000ms) ? "waiting: released" : "waiting: timed out");

  duvo3::ObjectMessage source = duvo3::ObjectMessage::ForPage("Source", true, "nopage", "nowin");
  source.Add(kAskingBrowser);
  browser.SendProcessMessage(source);
  Report(Released(kAskingBrowser, 3000ms) ? "relayed: released" : "relayed: timed out");
  Report(Released(id, 300ms) ? "relayed: receiver released" : "relayed: receiver left alone");
  duvo3::CloseCallSemaphore(kAskingBrowser);
}

// The engine with the check waiting for the application browser's first load.
int RunCheckingEngine() {
  duvo3::BrowserClient::SetLoadEndObserver(
      [](const std::shared_ptr<duvo3::Browser>& browser, bool failed) {
        static bool checked = false;
        if (failed || checked || browser != duvo3::AppBrowser()) return;
        checked = true;
        CheckWaitingMessages(*browser);
      });
  const int code = duvo3::RunBrowserEngine();
  Report("host: exit " + std::to_string(code));
  return code;
}

}  // namespace

int main(int argc, char** argv) { return duvo3::RunHostProcess(argc, argv, RunCheckingEngine); }
