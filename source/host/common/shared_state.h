// The shared state of the running application: the AppRegistry and the ReplyStore, which all
// processes of the application (the host and every web process showing one of its pages)
// read and write, and the call semaphores of its browsers.
//
// Logical names ("shareMemory_" + AppId and its kin) are what the host speaks of; the POSIX
// objects behind them are named by user id and a hash of AppId (platform/shm/object_names.h).
// The first live process of an application clears what a dead run left behind, the last one
// removes the objects (platform/shm/instance_lease.h).
//
// The functions run on the caller's thread; they fail (false or null) rather than touch a
// document another process holds for longer than 3000 ms.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/common/app_registry.h"

namespace duvo3 {

inline constexpr const char* kShareMemoryPrefix = "shareMemory_";
inline constexpr const char* kShareMemoryTempPrefix = "shareMemoryTemp_";

// The running instance of the application: the host process's id as text, which the host
// sets at start-up and hands every web process with its extension data (empty until then).
// Instances of one application share its stores but count their browser ids each from the
// same start, so the call semaphores and the answer keys of waiting calls carry it as well
// as the browser id.
std::string& HostInstanceId();

// Joins the application's live processes and opens, or creates, both stores: what the host
// does before anything uses them. False when an object cannot be had; TakeObjectRefusal
// (platform/shm/object_names.h) then says what stands in its place and whose it is.
bool JoinSharedState();
// The line that says why the shared state cannot be had, for stderr and the host log, from
// what TakeObjectRefusal said stands in the way and whose it is.
std::string SharedStateRefusalText(const std::string& refusal);
// JoinSharedState, then opens, or creates, the browser's call semaphore; false as there.
bool OpenSharedState(int browserId);

// The record of that kind and name (for "page" and "iepage" inside window `winName`), a copy
// of the whole document for "app"; null when there is none.
Json::Value RegistryGet(const std::string& kind, const std::string& name,
                        const std::string& winName = std::string());
// Shows `look` the record (null when there is none) in place, without a copy of it; false,
// without a look, when the store cannot be read. `look` runs under the shared state's locks:
// it reads what it needs and must not touch the shared state itself.
bool RegistryVisit(const std::string& kind, const std::string& name, const std::string& winName,
                   const std::function<void(const Json::Value& record)>& look);
// The application record ("app") with only the named members it has, null when there is
// none: a read of a few members that costs what they hold, not the whole document.
Json::Value RegistryGetAppMembers(const std::vector<std::string>& members);
// Stores the record under its own "name" (for "customObj" its "data", for "error" its
// "errorMessage"; "app" sets each member of the record at the document's root, so what
// another instance of the application stored stays). False when the store cannot be made,
// its lock is not had in time or the new text would not fit; the document then stays whole.
bool RegistryPut(const std::string& kind, const Json::Value& value,
                 const std::string& winName = std::string());
bool RegistryRemove(const std::string& kind, const std::string& name,
                    const std::string& winName = std::string());
// Sets the members in the record named by their "name" in one update of the document, the
// record's other members staying: what another process filed in the record meanwhile (a
// window's pages, written by the page that made the window) is kept. See AppRegistry::Merge.
bool RegistryMerge(const std::string& kind, const Json::Value& members, const std::string& winName,
                   MergeInto into);
// Several changes of the registry in one update (AppRegistry's Store, Blend and Erase):
// another process never reads the document half changed.
bool RegistryChange(const std::vector<RegistryOperation>& operations);

// Runs the work it is given later, once, on the thread that gave it (the host's main loop
// when idle). Null: none.
using DeferredWorkRunner = std::function<void(std::function<void()> work)>;
// With a runner, RegistryMergeSoon defers its merges to it; without one (by default) it
// merges at once.
void SetDeferredMergeRunner(DeferredWorkRunner runner);
// Merges the members into the existing record named by their "name" (as RegistryMerge with
// MergeInto::kExistingRecord), but not at once when a runner is set: the merges deferred until
// the runner runs, or until this process's next other access to the registry, are made then in
// one update, a member merged again superseding its earlier value. Writing a record costs what
// all of it holds (a window's, its pages and its style sheet), so a flood of property writes
// would otherwise write it whole for each.
void RegistryMergeSoon(const std::string& kind, const Json::Value& members, const std::string& winName);
// Makes the deferred merges now; false when the update failed (they are dropped).
bool FlushDeferredMerges();
// Notes that a caller's message may have left deferred merges (none noted while none are
// pending), and makes them now where that caller's are among them: a caller then sees its own
// writes, while another caller's waiting calls leave a flood to be written once.
void NoteDeferredWriter(int callerId);
bool FlushDeferredMergesOf(int callerId);

// Stores the value's "data" under the key (false for a null "data").
bool ReplyStorePut(const std::string& key, const Json::Value& value);
// Takes the value under the key out of the store; null when there is none.
Json::Value ReplyStoreTake(const std::string& key);

// Forget this process's mapping of a store; a later operation maps it again. Once both are
// closed the process leaves the application's shared state, and the last process to leave
// removes its objects.
void CloseAppRegistry();
void CloseReplyStore();

}  // namespace duvo3
