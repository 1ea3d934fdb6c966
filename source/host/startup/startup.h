// The start-up that every run of the host goes through before the browser engine starts.
#pragma once

#include <string>
#include <vector>

namespace duvo3 {

struct StartupInput {
  std::string modulePath;              // full path of the running program
  std::vector<std::string> arguments;  // the command line after the program
};

// How the start-up ended.
enum class StartupOutcome {
  kGoOn,    // the caller goes on to the engine
  kDone,    // nothing more to do: a package was installed, or a running instance took over
  kFailed,  // after the message of the failing step; the process must not report success
};

// The exit status of a process whose start-up failed (scripts and service managers must be
// able to tell it from success); a finished start-up that is done exits with 0.
inline constexpr int kStartupFailedExitCode = 1;

// Runs the start-up steps.
StartupOutcome RunStartup(const StartupInput& input);

// The process entry: start-up, then the browser engine.
// `runEngine` runs the browser engine once the start-up has gone through; the engine lives in a
// library of its own that depends on this one, so the program hands it in.
int RunHostProcess(int argc, char** argv, int (*runEngine)() = nullptr);

// Full path of the running program.
std::string ModulePath();

}  // namespace duvo3
