/*
 * Implements the shared-state functions on one SharedStateObjects per process, kept in a
 * function-static slot and rebuilt when the process id or the application id changes. Each
 * registry and reply-store function goes through WithSharedState and first joins the lease, giving
 * false or null when it cannot. Registry accesses first write the merges RegistryMergeSoon
 * deferred, so a process works on top of its own pending merges. Deferred merges gather under
 * their own mutex and are written in one Change, either by the work queued on the runner or by the
 * next flush.
 */
#include "host/common/shared_state.h"

#include <mutex>
#include <set>
#include <utility>

#include "host/common/call_semaphore.h"
#include "host/common/shared_state_objects.h"
#include "host/common/app_settings.h"
#include "lib/base/process_id.h"
#include "platform/shm/object_names.h"

namespace duvo3 {

namespace {

constexpr const char* kRegistryTag = "registry";
constexpr const char* kReplyTag = "replies";
constexpr const char* kSemaphoreTag = "sem";
constexpr const char* kSlotTag = "slot";
constexpr const char* kSharedStateRefusedRecord = "the application's shared state cannot be had: ";

// The process's one set of shared-state objects: empty until SharedStateLocked first builds it.
std::unique_ptr<SharedStateObjects>& Slot() {
  static std::unique_ptr<SharedStateObjects> slot;
  return slot;
}

// Every field is read and changed only under `mutex`. The runner is copied out before it is
// called, so the mutex is never held while it runs.
struct DeferredMerges {
  std::mutex mutex;
  DeferredWorkRunner runner;
  // Blends into existing records, one for each record, in the order of their first merge.
  std::vector<RegistryOperation> pending;
  // The runner holds a flush that has not run yet.
  bool scheduled = false;
  // The callers whose writes are among the pending ones (NoteDeferredWriter).
  std::set<int> writers;
};

DeferredMerges& Deferred() {
  static DeferredMerges deferred;
  return deferred;
}

// A record is matched by kind, window and the "name" member. A members object without "name" reads
// as "", so nameless merges of one kind and window join.
bool SameRecord(const RegistryOperation& operation, const std::string& kind, const std::string& name,
                const std::string& winName) {
  return operation.kind == kind && operation.winName == winName && operation.value["name"].asString() == name;
}

}  // namespace

std::string AppRegistryPosixName(const std::string& appId) {
  return AppObjectName(appId, kRegistryTag);
}

std::string ReplyStorePosixName(const std::string& appId) {
  return AppObjectName(appId, kReplyTag);
}

// For instance id "1234" and browser 7, the tag is "sem1234-7", so two instances' browser 7 get
// different semaphores.
std::string CallSemaphorePosixName(const std::string& appId, int browserId) {
  return AppObjectName(appId,
                       kSemaphoreTag + HostInstanceId() + "-" + std::to_string(browserId));
}

std::string CallSlotPosixName(const std::string& appId, int browserId) {
  return AppObjectName(appId, kSlotTag + HostInstanceId() + "-" + std::to_string(browserId));
}

std::string& HostInstanceId() {
  return ProcessSettings().instance_id;
}

SharedStateObjects::SharedStateObjects(const std::string& id)
    : appId(id),
      owner(CurrentProcessId()),
      registry(kShareMemoryPrefix + id, AppRegistryPosixName(id)),
      replies(kShareMemoryTempPrefix + id, ReplyStorePosixName(id)) {}

SharedStateObjects::~SharedStateObjects() {
  // At the exit of a forked child that never used the state: the lease is the parent's.
  if (owner != CurrentProcessId() && lease) lease->Abandon();
  // The lease goes last, after the handles and mappings are closed.
  semaphores.clear();
  slots.clear();
  registry.document().Detach();
  replies.document().Detach();
  lease.reset();
}

bool SharedStateObjects::Join() {
  // Acquires the lease only once. A failed acquire leaves it null, so the next access tries again.
  if (!lease) lease = InstanceLease::Acquire(appId);
  return lease != nullptr;
}

void SharedStateObjects::LeaveWhenUnused() {
  // Either store still mapped keeps the lease. Only closing both leaves.
  if (registry.document().attached() || replies.document().attached()) return;
  // Handles opened before leaving may name objects the last process is about to unlink.
  semaphores.clear();
  slots.clear();
  lease.reset();
}

std::mutex& SharedStateMutex() {
  static std::mutex mutex;
  return mutex;
}

SharedStateObjects& SharedStateLocked() {
  std::unique_ptr<SharedStateObjects>& slot = Slot();
  if (slot && slot->owner != CurrentProcessId()) {
    // A forked child: the parent's mappings and locks are not ours to close or release.
    if (slot->lease) slot->lease->Abandon();
    slot.release();  // NOLINT: deliberately left to the parent
  }
  // The application id in ProcessSettings changed: the old objects are destroyed and a fresh set
  // is built for the new id.
  if (slot && slot->appId != ProcessSettings().app_id) slot.reset();
  if (!slot) slot = std::make_unique<SharedStateObjects>(ProcessSettings().app_id);
  return *slot;
}

bool JoinSharedState() {
  return WithSharedState([](SharedStateObjects& state) {
    if (!state.Join()) return false;
    // The registry's result is held first so the reply store's Attach is tried even when the
    // registry's fails. The join succeeds only if both succeed.
    const bool registry = state.registry.document().Attach(true);
    return state.replies.document().Attach(true) && registry;
  });
}

std::string SharedStateRefusalText(const std::string& refusal) {
  // An empty refusal gets a general reason.
  return std::string(kSharedStateRefusedRecord) +
         (refusal.empty() ? "an object cannot be made or opened" : refusal);
}

// The semaphore is made only after the join succeeded.
bool OpenSharedState(int browserId) { return JoinSharedState() && CreateCallSemaphore(browserId); }

Json::Value RegistryGet(const std::string& kind, const std::string& name,
                        const std::string& winName) {
  // The flush's result is not checked. A failed flush drops the merges and the read still goes
  // ahead.
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() ? state.registry.Get(kind, name, winName) : Json::Value();
  });
}

bool RegistryVisit(const std::string& kind, const std::string& name, const std::string& winName,
                   const std::function<void(const Json::Value& record)>& look) {
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() && state.registry.Visit(kind, name, winName, look);
  });
}

Json::Value RegistryGetAppMembers(const std::vector<std::string>& members) {
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() ? state.registry.GetAppMembers(members) : Json::Value();
  });
}

bool RegistryPut(const std::string& kind, const Json::Value& value, const std::string& winName) {
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() && state.registry.Put(kind, value, winName);
  });
}

bool RegistryMerge(const std::string& kind, const Json::Value& members, const std::string& winName,
                   MergeInto into) {
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() && state.registry.Merge(kind, members, winName, into);
  });
}

bool RegistryChange(const std::vector<RegistryOperation>& operations) {
  FlushDeferredMerges();
  return WithSharedState(
      [&](SharedStateObjects& state) { return state.Join() && state.registry.Change(operations); });
}

bool RegistryRemove(const std::string& kind, const std::string& name, const std::string& winName) {
  FlushDeferredMerges();
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() && state.registry.Remove(kind, name, winName);
  });
}

// Merges queued for the old runner are written before it is replaced. Clearing `scheduled` lets
// the next merge queue a flush on the new runner; work left on the old one only flushes what is
// pending.
void SetDeferredMergeRunner(DeferredWorkRunner runner) {
  FlushDeferredMerges();
  DeferredMerges& deferred = Deferred();
  std::lock_guard<std::mutex> lock(deferred.mutex);
  deferred.runner = std::move(runner);
  deferred.scheduled = false;
}

void RegistryMergeSoon(const std::string& kind, const Json::Value& members, const std::string& winName) {
  DeferredMerges& deferred = Deferred();
  std::unique_lock<std::mutex> lock(deferred.mutex);
  // The lock is dropped before merging at once, because RegistryMerge flushes and that takes this
  // same non-recursive mutex.
  if (!deferred.runner || !members.isObject()) {
    lock.unlock();
    RegistryMerge(kind, members, winName, MergeInto::kExistingRecord);
    return;
  }
  // Merging {"name":"w1","x":1} and then {"name":"w1","x":2,"y":3} for one kind and window leaves
  // a single pending Blend holding x:2 and y:3.
  const std::string name = members["name"].asString();
  bool joined = false;
  for (RegistryOperation& operation : deferred.pending) {
    if (!SameRecord(operation, kind, name, winName)) continue;
    for (const std::string& member : members.getMemberNames()) operation.value[member] = members[member];
    joined = true;
    break;
  }
  if (!joined) {
    deferred.pending.push_back(RegistryOperation::Blend(kind, members, winName, MergeInto::kExistingRecord));
  }
  // At most one flush waits on the runner at a time.
  if (deferred.scheduled) return;
  deferred.scheduled = true;
  DeferredWorkRunner runner = deferred.runner;
  lock.unlock();
  runner([] {
    {
      std::lock_guard<std::mutex> held(Deferred().mutex);
      Deferred().scheduled = false;
    }
    FlushDeferredMerges();
  });
}

bool FlushDeferredMerges() {
  std::vector<RegistryOperation> operations;
  {
    std::lock_guard<std::mutex> lock(Deferred().mutex);
    // The pending operations are taken under the lock and written outside it. Writers are cleared
    // because every pending merge goes into this one update; when that update fails, they are
    // lost.
    operations.swap(Deferred().pending);
    Deferred().writers.clear();
  }
  if (operations.empty()) return true;
  return WithSharedState(
      [&](SharedStateObjects& state) { return state.Join() && state.registry.Change(operations); });
}

bool ReplyStorePut(const std::string& key, const Json::Value& value) {
  return WithSharedState(
      [&](SharedStateObjects& state) { return state.Join() && state.replies.Put(key, value); });
}

Json::Value ReplyStoreTake(const std::string& key) {
  return WithSharedState([&](SharedStateObjects& state) {
    return state.Join() ? state.replies.Take(key) : Json::Value();
  });
}

void CloseAppRegistry() {
  FlushDeferredMerges();
  WithSharedState([](SharedStateObjects& state) {
    // The flush above runs first, so pending merges are written while the registry is still
    // mapped.
    state.registry.document().Detach();
    state.LeaveWhenUnused();
  });
}

void CloseReplyStore() {
  // No flush is needed here, because deferred merges only touch the registry.
  WithSharedState([](SharedStateObjects& state) {
    state.replies.document().Detach();
    state.LeaveWhenUnused();
  });
}

void NoteDeferredWriter(int callerId) {
  std::lock_guard<std::mutex> lock(Deferred().mutex);
  // A caller is noted only while merges are pending.
  if (!Deferred().pending.empty()) Deferred().writers.insert(callerId);
}

bool FlushDeferredMergesOf(int callerId) {
  {
    std::lock_guard<std::mutex> lock(Deferred().mutex);
    // None of this caller's writes are pending, so there is nothing to flush.
    if (Deferred().writers.count(callerId) == 0) return true;
  }
  return FlushDeferredMerges();
}

}  // namespace duvo3

