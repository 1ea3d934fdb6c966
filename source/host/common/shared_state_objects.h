// The process's handles on the application's shared objects, kept in one place so that the
// stores, the call semaphores and the lease that decides their lifetime agree.
// For this folder's own files only.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "host/common/app_registry.h"
#include "host/common/reply_store.h"
#include "platform/semaphore/named_semaphore.h"
#include "platform/shm/answer_slot.h"
#include "platform/shm/instance_lease.h"

namespace duvo3 {

struct SharedStateObjects {
  explicit SharedStateObjects(const std::string& appId);
  ~SharedStateObjects();

  // Joins the application's live processes unless this process already has.
  bool Join();
  // Leaves when neither store is mapped any more.
  void LeaveWhenUnused();

  std::string appId;
  pid_t owner;
  std::unique_ptr<InstanceLease> lease;
  AppRegistry registry;
  ReplyStore replies;
  std::map<int, std::shared_ptr<NamedSemaphore>> semaphores;
  std::map<int, std::shared_ptr<AnswerSlot>> slots;
};

std::mutex& SharedStateMutex();
// The objects of the application named by the app id, made on first use and made anew after a
// fork or a change of AppId. Needs SharedStateMutex().
SharedStateObjects& SharedStateLocked();

// Runs `use` with the objects; calls are serialised within the process.
template <typename Use>
auto WithSharedState(Use&& use) {
  std::lock_guard<std::mutex> guard(SharedStateMutex());
  return use(SharedStateLocked());
}

// POSIX names of the objects behind the logical names.
std::string AppRegistryPosixName(const std::string& appId);
std::string ReplyStorePosixName(const std::string& appId);
std::string CallSemaphorePosixName(const std::string& appId, int browserId);
std::string CallSlotPosixName(const std::string& appId, int browserId);

}  // namespace duvo3
