// The call semaphore of a browser: a web process that sends a waiting call blocks on it until
// the host has answered ("Semaphore_" + AppId + browser id in decimal; count 0 or 1). The
// object behind the name also carries the running instance (HostInstanceId), since every
// instance of an application counts its browser ids from the same start.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/semaphore/named_semaphore.h"

namespace duvo3 {

inline constexpr const char* kSemaphorePrefix = "Semaphore_";

// "Semaphore_" + AppId + browser id: the name the host speaks of.
std::string CallSemaphoreName(int browserId);

// Opens the browser's semaphore, creating it (count 0) when missing.
void CreateCallSemaphore(int browserId);
// Opens (creating when needed) and waits; a negative time-out waits without limit.
NamedSemaphore::WaitResult WaitCallSemaphore(int browserId, std::chrono::milliseconds timeout);
NamedSemaphore::WaitResult WaitCallSemaphoreUntil(int browserId,
                                                  std::chrono::steady_clock::time_point deadline);
// Wakes the browser's waiting call. `sequence` is the answered call's (ObjectMessage's)
// sequence number: it is filed as answered first, so the waiter can tell this release from a
// late one. Nothing happens when the semaphore does not exist.
void ReleaseCallSemaphore(int browserId, std::uint64_t sequence = 0);
// Takes a pending release left by an earlier call.
int DrainCallSemaphore(int browserId);
// Closes this process's handle.
void CloseCallSemaphore(int browserId);
// Closes this process's handle and removes the name: for a browser that has closed, whose
// pages make no more calls. Browser ids are not used again, so nothing would open it again.
void RemoveCallSemaphore(int browserId);

// Whether the host process that answers the calls still runs: HostInstanceId is its process
// id. True while this process does not know the host (no id yet), since nothing says it went.
bool HostProcessAlive();

}  // namespace duvo3
