// How full the X server is. Every program that talks to the server holds a client slot of it,
// and the server takes a fixed number of clients (256 unless it was started with another
// -maxclients); a program whose connection finds no free slot cannot start. The engine's web
// processes each hold one for their life, so the host asks before it has another one started.
#pragma once

#include <optional>

namespace duvo3 {

struct XClientCount {
  int connected = 0;  // clients connected now, this process's own count among them
  int limit = 0;      // the most the server takes
};

// The server's own count, through its X-Resource extension, on a connection of this process
// opened on first use and kept (the main thread's only). Nothing when no server can be reached
// or it has no such extension.
std::optional<XClientCount> CountXClients();

// The client limit that a client's resource id mask implies: the server splits its 29-bit id
// space evenly among the clients it takes, so the mask of one client tells how many there can
// be. 0 for a mask that is no such share.
int ClientLimitOfResourceMask(unsigned long mask);

}  // namespace duvo3
