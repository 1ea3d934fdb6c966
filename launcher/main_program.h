// Starting the host program for the configured application.
#pragma once

#include <string>
#include <vector>

#include "launcher/launcher_config.h"

namespace duvo3::launcher {

// The host's arguments: "--app=" and the application folder, "--manifest=" and the manifest
// when one is configured, then the launcher's own arguments, each one argument as it is.
std::vector<std::string> BuildHostArguments(const LauncherConfig& config,
                                            const std::vector<std::string>& ownArguments);

// Starts the host with those arguments without waiting for it. False when the host program
// is missing, after the message box when `silent` is "0": the launcher must then end.
bool StartMainProgram(const LauncherConfig& config, const std::vector<std::string>& ownArguments);

// Starts `file` with `arguments` (no shell; the launcher's environment and working folder)
// and, when waitMs is not 0, sleeps that long. The verb names the action; only opening is
// known here. -1 when the verb or the file is blank, 0 when the program could not be
// started, otherwise the new process's id.
int ShellOpen(std::string verb, std::string file, const std::vector<std::string>& arguments,
              int waitMs);

// The message box of a missing host program; on stderr when there is no display.
void ShowMissingHostBox();

}  // namespace duvo3::launcher
