// The environment of the engine's network processes. The engine starts a network process when
// a context first needs one and again whenever the one it had has ended (a crash, a kill),
// each time in the host's environment of that moment. The changes set here are made to the
// environment (and umask) of every one of them, and of no other process the engine or the host
// starts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace duvo3 {

// Variable name -> its value in the network processes; no value: removed there.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

void SetNetworkProcessEnvironment(EnvironmentChanges changes);

// Whether the files and folders that the network processes write are made for this user
// alone (each starts with a umask of 077, set in it alone, between its fork and its exec): for
// a data folder that the host does not make itself and so leaves with its own mode, and where
// others may look. The host's own umask is never changed for it.
void SetNetworkProcessFilesPrivate(bool filesPrivate);
bool NetworkProcessFilesPrivate();

// True once a network process was started with the changes: false means the engine started
// its network process by a way that this module does not see, and a network process started
// again after a crash has only the host's environment.
bool NetworkProcessLaunchSeen();

}  // namespace duvo3
