// The start-up that every run of the host goes through before the browser engine starts.
#pragma once

#include <string>
#include <vector>

namespace duvo3 {

struct StartupInput {
  std::string modulePath;              // full path of the running program
  std::vector<std::string> arguments;  // the command line after the program
};

// Runs the start-up steps; true lets the caller go on to the engine, false ends the process
// with exit code 0 (after any message box of the failing step).
bool RunStartup(const StartupInput& input);

// The process entry: start-up, then the browser engine.
// `runEngine` runs the browser engine once the start-up has gone through; the engine lives in a
// library of its own that depends on this one, so the program hands it in.
int RunHostProcess(int argc, char** argv, int (*runEngine)() = nullptr);

// Full path of the running program.
std::string ModulePath();

}  // namespace duvo3
