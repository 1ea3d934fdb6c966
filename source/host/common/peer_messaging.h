// Sending ObjectMessages to the other side (the host or a web process) and turning a message
// into a waiting call.
//
// The engine layer delivers messages through a PeerTransport it installs at start-up; this
// file only decides what is sent and how a waiting call waits.
//
// A waiting call, end to end:
//   caller:   message = ObjectMessage::ForApp("GetCookie", true)...;
//             outcome = CallPeerProcess(PeerProcess::kBrowser, browserId, message, kCallTimeout);
//             answer = outcome.answered() ? outcome.answer : the method's failure value;
//   answerer: FileCallAnswer(browserId, message.sequence, base key, result);  // when there is one
//             ReleaseCallSemaphore(browserId, message.sequence);
// (call_semaphore.h: the answer waits in the browser's call slot.)
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <json/json.h>

#include "lib/messaging/object_message.h"
#include "lib/messaging/peer_transport.h"

namespace duvo3 {

// The transport every send of this process uses (null: sends fail).
void SetPeerTransport(std::shared_ptr<PeerTransport> transport);

// The time-out of a waiting call; a negative one (the dialogs and message boxes) has no limit
// but is given up once nobody can or wants to answer (see SendToPeerProcess).
inline constexpr std::chrono::milliseconds kCallTimeout{3000};
inline constexpr std::chrono::milliseconds kNoCallTimeout{-1};
// How long a waiting call with a time-out looks for its answer before it sleeps: most answers
// come within tens of microseconds (a live read, across three processes, within one or two
// hundred), and sleeping and being woken again costs as much on a virtual machine.
inline constexpr std::chrono::microseconds kCallSpin{200};
// How often a wait without time-out looks whether it is still worth waiting.
inline constexpr std::chrono::milliseconds kCallWaitSlice{250};

// The host log's record of a waiting call whose time-out passed without an answer.
inline constexpr const char* kCallTimeoutPrefix = "[Call Timeout]: ";
// The host log's record of a message the transport could not send.
inline constexpr const char* kSendErrorPrefix = "[Send Error]: ";

// Whether a wait without time-out is still wanted (e.g. its window still exists).
using CallStillWanted = std::function<bool()>;

// How a waiting call ended: answered (with or without a value), its time-out passed without
// an answer, or the message could not be sent.
enum class CallStatus { kAnswered, kTimedOut, kNotSent };

struct CallOutcome {
  CallStatus status = CallStatus::kNotSent;
  // What the answering side filed for this call; null when it filed nothing or the call was
  // not answered.
  Json::Value answer;
  bool answered() const { return status == CallStatus::kAnswered; }
};

// Sends the message through the main frame of the browser. With `wait` set it then blocks
// until the answer to this very call is released or the time-out passes: a pending release
// and unclaimed answers of the browser's earlier calls are cleared before sending, and a late
// release of an earlier call does not end the wait. True also after a time-out (which the
// host log records, see kCallTimeoutPrefix); false only when the send failed.
//
// A wait without time-out waits in slices of kCallWaitSlice and gives up, as after a time-out,
// when the host process has ended (HostProcessAlive) or `stillWanted` (when given) says no, so
// a web process never hangs on an answer that cannot come.
bool SendToPeerProcess(PeerProcess target, bool wait, int browserId, const ObjectMessage& message,
                       std::chrono::milliseconds timeout,
                       const CallStillWanted& stillWanted = CallStillWanted());
// Sends through the given frame and returns at once; `browserId` only names the browser.
bool PostToPeerProcess(PeerProcess target, int browserId, std::uint64_t frameId,
                       const ObjectMessage& message);

// A waiting call (the message waits) as SendToPeerProcess makes it, with its end: the answer
// filed for this very call (FileCallAnswer) only when the call was answered, so a time-out
// never reads as an empty answer, nor as an answer filed after the caller stopped waiting. A
// wait without time-out that is given up counts as answered without a value.
CallOutcome CallPeerProcess(PeerProcess target, int browserId, const ObjectMessage& message,
                            std::chrono::milliseconds timeout,
                            const CallStillWanted& stillWanted = CallStillWanted());

// A waiting read of another page's document (`targetBrowserId`, a page of another web
// process): straight to that page's process when the transport may (PeerTransport::SendToPage),
// else through the host; it ends as CallPeerProcess does.
CallOutcome CallPeerPage(int browserId, int targetBrowserId, const ObjectMessage& message,
                         std::chrono::milliseconds timeout);

}  // namespace duvo3
