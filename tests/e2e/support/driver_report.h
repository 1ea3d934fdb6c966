// What the end-to-end drivers tell their test scripts, and the probe messages that every
// test page may send to a driver.
#pragma once

#include <memory>
#include <string>

#include "engine/browser.h"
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

// A second browser of the application that the host did not make: a view realized in a window
// that is never shown (like the hidden main window), with the host's browser client, loading
// `page` of the application. Null when the engine would not make it.
std::shared_ptr<Browser> OpenHiddenAppBrowser(const std::string& page);

}  // namespace duvo3::e2e
