#include "host/common/peer_messaging.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>

#include "host/common/call_semaphore.h"
#include "host/common/shared_state.h"
#include "lib/base/callback_guard.h"
#include "lib/base/logs.h"

namespace duvo3 {

namespace {

std::mutex& TransportMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<PeerTransport>& TransportSlot() {
  static std::shared_ptr<PeerTransport> transport;
  return transport;
}

std::shared_ptr<PeerTransport> CurrentTransport() {
  std::lock_guard<std::mutex> guard(TransportMutex());
  return TransportSlot();
}

// Whether the release that woke the caller answers call `sequence`; its answer, when it does,
// goes to `answer`.
bool IsOurRelease(int browserId, std::uint64_t sequence, Json::Value* answer) {
  // Without a sequence number nothing tells answers apart: the first release ends the wait.
  if (sequence == 0) return true;
  std::optional<Json::Value> taken = TakeCallAnswer(browserId, sequence);
  if (!taken) return false;
  if (answer != nullptr) *answer = std::move(*taken);
  return true;
}

// Waits without time-out, slice by slice, while an answer can still come and is wanted.
void AwaitAnswerWithoutLimit(const std::function<bool()>& peerGone, int browserId, std::uint64_t sequence,
                             const CallStillWanted& stillWanted, Json::Value* answer) {
  for (;;) {
    const NamedSemaphore::WaitResult result = WaitCallSemaphore(browserId, kCallWaitSlice);
    if (result == NamedSemaphore::WaitResult::kSignalled) {
      if (IsOurRelease(browserId, sequence, answer)) return;
      continue;  // released for an earlier call that had already given up
    }
    if (result != NamedSemaphore::WaitResult::kTimedOut) return;
    if (!HostProcessAlive() || peerGone() || (stillWanted && !stillWanted())) {
      return;
    }
  }
}

// kTimedOut when the time-out passed (or the wait failed, or the other side went) before the
// answer came.
CallStatus AwaitAnswer(const std::function<bool()>& peerGone, int browserId, std::uint64_t sequence,
                       std::chrono::milliseconds timeout, const CallStillWanted& stillWanted,
                       Json::Value* answer) {
  if (timeout.count() < 0) {
    AwaitAnswerWithoutLimit(peerGone, browserId, sequence, stillWanted, answer);
    return CallStatus::kAnswered;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A release taken here that answers an earlier call leaves ours to the wait below.
  if (TakeCallSemaphoreWithin(browserId, std::min<std::chrono::microseconds>(kCallSpin, timeout)) &&
      IsOurRelease(browserId, sequence, answer)) {
    return CallStatus::kAnswered;
  }
  for (;;) {
    // In slices: an answer that can no longer come is not waited for to the end.
    const auto slice = std::min(deadline, std::chrono::steady_clock::now() + kCallWaitSlice);
    const NamedSemaphore::WaitResult result = WaitCallSemaphoreUntil(browserId, slice);
    if (result == NamedSemaphore::WaitResult::kTimedOut) {
      if (std::chrono::steady_clock::now() >= deadline || peerGone()) {
        return CallStatus::kTimedOut;
      }
      continue;
    }
    if (result != NamedSemaphore::WaitResult::kSignalled) return CallStatus::kTimedOut;
    if (IsOurRelease(browserId, sequence, answer)) return CallStatus::kAnswered;
    // Released for an earlier call that had already given up: ours is still to come.
  }
}

// The caller answers the failure; the log says what was not sent and why.
void LogSendFailure(int browserId, const ObjectMessage& message) {
  WriteHostLog(std::string(kSendErrorPrefix) + message.Kind() + " " + message.name + " of browser " +
                   std::to_string(browserId) + ": " + CurrentExceptionText(),
               true);
}

}  // namespace

void SetPeerTransport(std::shared_ptr<PeerTransport> transport) {
  std::lock_guard<std::mutex> guard(TransportMutex());
  TransportSlot() = std::move(transport);
}

namespace {

// The way a message leaves: `send` sends it (throws when it cannot), `peerGone` says whether
// the side it went to can no longer answer.
struct CallRoute {
  std::function<void()> send;
  std::function<bool()> peerGone;
};

CallRoute ThroughTransport(const std::shared_ptr<PeerTransport>& transport, PeerProcess target, int browserId,
                           const ObjectMessage& message) {
  return {[&transport, target, browserId, &message] { transport->SendToPeer(target, browserId, message); },
          [&transport, target, browserId] { return transport->PeerGone(target, browserId); }};
}

// Sends, and with `wait` waits for the answer (given to `answer` when there is one); the
// time-out goes to the host log.
CallStatus SendAndAwait(const CallRoute& route, bool wait, int browserId, const ObjectMessage& message,
                        std::chrono::milliseconds timeout, const CallStillWanted& stillWanted,
                        Json::Value* answer) {
  try {
    if (!wait) {
      route.send();
      return CallStatus::kAnswered;
    }
    // Only one call of a browser waits at a time, so whatever the slot and the semaphore
    // still hold for this browser belongs to calls that gave up.
    DrainCallSemaphore(browserId);
    ExpectCallAnswer(browserId, message.sequence);
    CallStatus status = CallStatus::kNotSent;
    try {
      route.send();
      status = AwaitAnswer(route.peerGone, browserId, message.sequence, timeout, stillWanted, answer);
    } catch (...) {
      GiveUpCallAnswer(browserId, message.sequence);
      throw;
    }
    // An answer that comes after this refused: it would be nobody's.
    GiveUpCallAnswer(browserId, message.sequence);
    if (status == CallStatus::kAnswered) return status;
    // The caller gives its failure value; the log says it was the wait.
    WriteHostLog(std::string(kCallTimeoutPrefix) + message.Kind() + " " + message.name +
                     " of browser " + std::to_string(browserId) +
                     (route.peerGone() ? std::string(": no answer, the other side is gone")
                                       : ": no answer within " + std::to_string(timeout.count()) + " ms"),
                 true);
    return status;
  } catch (...) {
    LogSendFailure(browserId, message);
    return CallStatus::kNotSent;
  }
}

CallStatus SendAndAwait(PeerProcess target, bool wait, int browserId, const ObjectMessage& message,
                        std::chrono::milliseconds timeout, const CallStillWanted& stillWanted,
                        Json::Value* answer) {
  std::shared_ptr<PeerTransport> transport = CurrentTransport();
  if (!transport) return CallStatus::kNotSent;
  return SendAndAwait(ThroughTransport(transport, target, browserId, message), wait, browserId, message, timeout,
                      stillWanted, answer);
}

}  // namespace

bool SendToPeerProcess(PeerProcess target, bool wait, int browserId, const ObjectMessage& message,
                       std::chrono::milliseconds timeout, const CallStillWanted& stillWanted) {
  return SendAndAwait(target, wait, browserId, message, timeout, stillWanted, nullptr) !=
         CallStatus::kNotSent;
}

CallOutcome CallPeerProcess(PeerProcess target, int browserId, const ObjectMessage& message,
                            std::chrono::milliseconds timeout, const CallStillWanted& stillWanted) {
  CallOutcome outcome;
  outcome.status = SendAndAwait(target, true, browserId, message, timeout, stillWanted, &outcome.answer);
  if (!outcome.answered()) outcome.answer = Json::Value();
  return outcome;
}

CallOutcome CallPeerPage(int browserId, int targetBrowserId, const ObjectMessage& message,
                         std::chrono::milliseconds timeout) {
  std::shared_ptr<PeerTransport> transport = CurrentTransport();
  CallOutcome outcome;
  if (!transport) return outcome;
  bool straight = false;
  const CallRoute throughHost = ThroughTransport(transport, PeerProcess::kBrowser, browserId, message);
  const CallRoute route{[&] {
                          straight = transport->SendToPage(browserId, targetBrowserId, message);
                          if (!straight) throughHost.send();
                        },
                        [&] {
                          return straight ? transport->PageGone(browserId, targetBrowserId)
                                          : throughHost.peerGone();
                        }};
  outcome.status = SendAndAwait(route, true, browserId, message, timeout, CallStillWanted(), &outcome.answer);
  if (!outcome.answered()) outcome.answer = Json::Value();
  if (outcome.status != CallStatus::kNotSent) {
    transport->PageReadEnded(browserId, targetBrowserId, straight, outcome.answered());
  }
  return outcome;
}

bool PostToPeerProcess(PeerProcess target, int browserId, std::uint64_t frameId,
                       const ObjectMessage& message) {
  try {
    std::shared_ptr<PeerTransport> transport = CurrentTransport();
    if (!transport) return false;
    transport->PostToPeer(target, browserId, frameId, message);
    return true;
  } catch (...) {
    LogSendFailure(browserId, message);
    return false;
  }
}

}  // namespace duvo3
