// What the end-to-end drivers tell their test scripts, and the probe messages that every
// test page may send to a driver.
#pragma once

#include <string>

#include "host/common/object_message.h"

namespace duvo3::e2e {

// Appends `line` to the file that DUVO3_E2E_REPORT names, where the test script reads what
// the driver saw; without that variable the line goes nowhere.
void Report(const std::string& line);

// The text of a probe message's first argument; empty when that is no text.
std::string ProbeText(const ObjectMessage& message);

// Carries out the probe messages that every driver knows: "ProbeReport" (a line for the
// report) and "ProbeClose" (close the application browser). False for any other message.
bool ExecuteCommonProbe(const ObjectMessage& message);

}  // namespace duvo3::e2e
