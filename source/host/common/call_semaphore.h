// The call semaphore of a browser: a web process that sends a waiting call blocks on it until
// the host has answered ("Semaphore_" + AppId + browser id in decimal; count 0 or 1). The
// object behind the name also carries the running instance (HostInstanceId), since every
// instance of an application counts its browser ids from the same start.
//
// Beside it, the browser's call slot (AnswerSlot) holds the answer to its one waiting call:
// the caller says which call it awaits before sending (ExpectCallAnswer), the answering side
// files the answer (FileCallAnswer) and releases the semaphore, which marks the call answered;
// the woken caller takes its answer (TakeCallAnswer). What comes for another call is refused.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <json/json.h>

#include "platform/semaphore/named_semaphore.h"

namespace duvo3 {

inline constexpr const char* kSemaphorePrefix = "Semaphore_";

// "Semaphore_" + AppId + browser id: the name the host speaks of.
std::string CallSemaphoreName(int browserId);

// Opens the browser's semaphore, creating it (count 0) when missing; false when it cannot be
// had.
bool CreateCallSemaphore(int browserId);
// Opens (creating when needed) and waits; a negative time-out waits without limit.
NamedSemaphore::WaitResult WaitCallSemaphore(int browserId, std::chrono::milliseconds timeout);
NamedSemaphore::WaitResult WaitCallSemaphoreUntil(int browserId,
                                                  std::chrono::steady_clock::time_point deadline);
// Takes the release of the browser's semaphore when it is there or comes within `spin`
// (NamedSemaphore::TakeWithin); false when none came.
bool TakeCallSemaphoreWithin(int browserId, std::chrono::microseconds spin);
// Wakes the browser's waiting call. `sequence` is the answered call's (ObjectMessage's)
// sequence number: the call is marked answered first (only while the browser awaits it), so
// the waiter can tell this release from a late one. Nothing happens when the semaphore does
// not exist.
void ReleaseCallSemaphore(int browserId, std::uint64_t sequence = 0);

// The caller's side of the call slot: awaits call `sequence` of the browser from now on.
void ExpectCallAnswer(int browserId, std::uint64_t sequence);
// The answer to call `sequence` once it is marked answered (null inside when nothing was
// filed); nullopt while it is not. Taken once: the slot then awaits nothing.
std::optional<Json::Value> TakeCallAnswer(int browserId, std::uint64_t sequence);
// The caller stopped waiting: whatever comes for the call now is refused.
void GiveUpCallAnswer(int browserId, std::uint64_t sequence);
// What has been filed for call `sequence` so far, left in the slot (null when nothing): what
// an answering side's checks look at, since the caller takes its answer only once released.
Json::Value FiledCallAnswer(int browserId, std::uint64_t sequence);
// The answering side: files `data` (not null) as the answer to call `sequence` of the browser,
// before the release. A message that does not wait (sequence 0) has no slot: its answer goes
// to the ReplyStore under `baseKey`, for whoever reads it there. False when nothing was filed
// (among others: the browser no longer awaits the call).
bool FileCallAnswer(int browserId, std::uint64_t sequence, const std::string& baseKey,
                    const Json::Value& data);
// Takes a pending release left by an earlier call.
int DrainCallSemaphore(int browserId);
// Closes this process's handles (semaphore and slot).
void CloseCallSemaphore(int browserId);
// Closes this process's handles and removes the names (semaphore and slot): for a browser that
// has closed, whose pages make no more calls. Browser ids are not used again, so nothing would
// open them again.
void RemoveCallSemaphore(int browserId);

// Whether the host process that answers the calls still runs: HostInstanceId is its process
// id. True while this process does not know the host (no id yet), since nothing says it went.
bool HostProcessAlive();

}  // namespace duvo3
