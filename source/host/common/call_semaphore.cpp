#include "host/common/call_semaphore.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <memory>

#include "host/common/shared_state_objects.h"
#include "host/common/shared_state.h"
#include "host/common/app_settings.h"

namespace duvo3 {

namespace {

using Mode = NamedSemaphore::OpenMode;

// The handle of the browser's semaphore, opened (and with kOpenOrCreate made) when this
// process has none yet. The wait itself happens outside the process lock.
std::shared_ptr<NamedSemaphore> SemaphoreOf(int browserId, Mode mode) {
  return WithSharedState([&](SharedStateObjects& state) -> std::shared_ptr<NamedSemaphore> {
    if (!state.Join()) return nullptr;
    auto found = state.semaphores.find(browserId);
    if (found != state.semaphores.end()) return found->second;
    std::shared_ptr<NamedSemaphore> semaphore =
        NamedSemaphore::Open(CallSemaphorePosixName(state.appId, browserId), mode);
    if (semaphore) state.semaphores[browserId] = semaphore;
    return semaphore;
  });
}

}  // namespace

std::string CallSemaphoreName(int browserId) {
  return kSemaphorePrefix + ProcessSettings().app_id + std::to_string(browserId);
}

void CreateCallSemaphore(int browserId) { SemaphoreOf(browserId, Mode::kOpenOrCreate); }

NamedSemaphore::WaitResult WaitCallSemaphore(int browserId, std::chrono::milliseconds timeout) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  if (!semaphore) return NamedSemaphore::WaitResult::kFailed;
  return semaphore->Wait(timeout);
}

NamedSemaphore::WaitResult WaitCallSemaphoreUntil(int browserId,
                                                  std::chrono::steady_clock::time_point deadline) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  if (!semaphore) return NamedSemaphore::WaitResult::kFailed;
  return semaphore->WaitUntil(deadline);
}

void ReleaseCallSemaphore(int browserId, std::uint64_t sequence) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenExisting);
  if (!semaphore) return;
  if (sequence != 0) {
    WithSharedState([&](SharedStateObjects& state) {
      Json::Value mark;
      mark["data"] = true;
      return state.replies.Put(AnsweredKey(browserId, sequence), mark);
    });
  }
  semaphore->Release();
}

int DrainCallSemaphore(int browserId) {
  std::shared_ptr<NamedSemaphore> semaphore = SemaphoreOf(browserId, Mode::kOpenOrCreate);
  return semaphore ? semaphore->Drain() : 0;
}

void CloseCallSemaphore(int browserId) {
  WithSharedState([&](SharedStateObjects& state) { return state.semaphores.erase(browserId); });
}

void RemoveCallSemaphore(int browserId) {
  WithSharedState([&](SharedStateObjects& state) {
    state.semaphores.erase(browserId);
    return NamedSemaphore::Unlink(CallSemaphorePosixName(state.appId, browserId));
  });
}

bool HostProcessAlive() {
  const std::string& id = HostInstanceId();
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), pid);
  if (error != std::errc() || end != id.data() + id.size() || pid <= 0) return true;
  // A process of another user still exists when the signal is refused.
  return kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace duvo3
