// What every shared-memory object of ours does to open, check and set itself up: the object is
// this user's and nobody else's, a creator is waited for until it has finished, and its
// header's lock survives a holder that dies.
#pragma once

#include <pthread.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace duvo3 {

// Where shm_open keeps the object "/x".
inline constexpr const char* kShmFolder = "/dev/shm";

struct PrivateObject {
  int fd = -1;  // -1: not opened
  bool created = false;
  std::size_t size = 0;  // the object's length as it was found (as made, when created)
};

// Opens the object `name` ("/..." as for shm_open); with `create` set a missing one is made,
// mode 0600 and `createSize` bytes long. Refuses (noting why, NoteObjectRefusal) an object of another
// user or one readable by others. An object made by another process is waited for until its creator has sized it.
// On failure the result holds no descriptor, and an object made here is removed again.
PrivateObject OpenPrivateObject(const std::string& name, bool create, std::size_t createSize);
// Notes (NoteObjectRefusal) why the object at `path` is not used: whose it is, or, with its
// `info` showing it is ours, that others may open it.
void NoteRefusedObject(const std::string& path, const struct stat* info);
// Whether the object at `path`, whose stat `info` is when `seen` (the stat succeeded), is this
// user's alone (no bit for group or others); otherwise notes why (NoteRefusedObject).
bool IsOursAlone(const std::string& path, bool seen, const struct stat& info);
// Closes the descriptor and, when the object was made here, removes it: for an opening that
// fails after OpenPrivateObject.
void AbandonPrivateObject(const std::string& name, const PrivateObject& object);

// Makes `mutex` process-shared and robust; a second lock from the owning thread fails at once
// instead of waiting out the time-out.
bool InitSharedMutex(pthread_mutex_t& mutex);
// Waits until the creator has stored `ready` in `magic` (false when it did not in time).
bool AwaitCreator(std::uint32_t& magic, std::uint32_t ready);

}  // namespace duvo3
