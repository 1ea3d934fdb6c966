// The release of free heap that dapp.releaseMemory and duvo.releaseMemory ask of the whole
// application: this web process trims its own heap, and the host, told, trims its own and asks
// every other web process of the application to trim theirs.
#pragma once

#include <cstdint>

namespace duvo3 {

// This web process gives its free heap back, once in a turn of its main loop: the calls and the
// host's requests until the loop is idle again join that trim. True when this call trimmed (it
// opened the turn's trim), false when it joined the one done.
bool TrimOncePerTurn();

// TrimOncePerTurn, and when it trimmed, "ReleaseMemory" to the host from browser `browserId`:
// a flood of calls in one turn costs one trim and one message. False when the message could
// not be sent.
bool ReleaseApplicationMemory(int browserId);

// Whether `processId` is one of the application's own processes: the host (`hostProcessId`)
// or a process it started (its web processes). `procRoot` is normally "/proc".
bool IsApplicationProcess(std::uint32_t processId, std::uint32_t hostProcessId, const char* procRoot = "/proc");

}  // namespace duvo3
