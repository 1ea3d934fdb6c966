// What the end-to-end drivers tell their test scripts, and the probe messages that every
// test page may send to a driver.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/browser.h"
#include "host/browser/kind_executor.h"
#include "lib/messaging/object_message.h"

namespace duvo3::e2e {

// Appends `line` to the file that DUVO3_E2E_REPORT names, where the test script reads what
// the driver saw; without that variable the line goes nowhere.
void Report(const std::string& line);

// The text of a probe message's first argument; empty when that is no text.
std::string ProbeText(const ObjectMessage& message);

// Carries out the probe messages that every driver knows: "ProbeReport" (a line for the
// report) and "ProbeClose" (close the application browser). False for any other message.
bool ExecuteCommonProbe(const ObjectMessage& message);

// A driver's executor of the application's messages: every message goes to `execute`, and a
// waiting caller is released after it (the probes answer at once).
class ProbeExecutor : public KindExecutor {
 public:
  using Body = std::function<void(const MessageSource&, const ObjectMessage&)>;
  explicit ProbeExecutor(Body execute) : execute_(std::move(execute)) {}
  std::optional<ReplyRule> Execute(const MessageSource& source,
                                   const ObjectMessage& message) override {
    // "ProbeSilent" is a call nobody ever answers: its caller waits out its time-out.
    if (message.name == "ProbeSilent") return ReplyRule::kAnsweredLater;
    execute_(source, message);
    return ReplyRule::kAnsweredNow;
  }

 private:
  Body execute_;
};

// A second browser of the application that the host did not make: a view realized in a window
// that is never shown (like the hidden main window), with the host's browser client, loading
// `page` of the application. Null when the engine would not make it.
std::shared_ptr<Browser> OpenHiddenAppBrowser(const std::string& page);

}  // namespace duvo3::e2e
