// Whether the X server has room for another web process. Each of the engine's web processes
// opens a connection of its own as it starts (the toolkit's start in the engine's own code,
// before anything of the host runs there) and holds it for its life. A web process whose
// connection finds the server full ends at once, and the engine's process launcher then ends
// the host with every window in it. So the host has a web process started only while the
// server keeps a few slots to spare beyond those that the processes still starting will take.
#pragma once

#include <optional>

#include "platform/xwindows/x_clients.h"

namespace duvo3 {

// Slots left for connections that come and go: the web extension's own for a function that
// needs the server, and the user's other programs.
inline constexpr int kSpareXClients = 8;

// The network error that a load refused for want of room reports.
inline constexpr int kNoRoomErrorCode = -12;
inline constexpr const char* kNoRoomErrorText = "ERR_INSUFFICIENT_RESOURCES";

enum class WebProcessRoom {
  kStart,   // start it now
  kWait,    // ask again once the processes still starting have connected: the count may hold
            // some of them already, and their slots are not to be counted twice
  kRefuse,  // the server has no room for it
};

// Whether a web process may start while `starting` others have not yet shown that they run; a
// server that does not tell its count refuses nothing.
WebProcessRoom RoomForWebProcess(const std::optional<XClientCount>& count, int starting);

}  // namespace duvo3
