// POSIX names for the named kernel objects of one application.
//
// The objects live in /dev/shm, a folder every user shares and may list, so a name never
// carries the raw application id (any text a manifest holds); it carries the user id and a
// hash of the application id instead, and ends in a part that only this user can make:
// "/duvo3-<uid>-<16 hex digits>-<tag>-<16 hex digits>", the last a keyed hash of what comes
// before it under this user's own key. Another user who sees the names of a running
// application still cannot make one of its next objects first, which would leave the
// application without it.
//
// The key and the application's lock files live in the user's private folder, which all
// processes of the user's applications find the same way.
#pragma once

#include <cstdint>
#include <string>

namespace duvo3 {

// 64-bit FNV-1a of the text.
std::uint64_t HashAppId(const std::string& appId);

// "duvo3-<uid>-<hash>": what every object name of the application starts with (without "/").
std::string AppObjectPrefix(const std::string& appId);

// "/" + AppObjectPrefix(appId) + "-" + tag + "-" + the keyed part: a name for shm_open or
// sem_open. Empty (no object can be opened by it) when the key cannot be had; the reason is
// noted (TakeObjectRefusal).
std::string AppObjectName(const std::string& appId, const std::string& tag);

// The folder only this user can enter, for the application's lock files and the key of its
// object names: $XDG_RUNTIME_DIR when it is a folder (not a link to one) of this user's closed
// to others, else "runtime-<the machine's name>" in the host's per-user state folder
// ($XDG_STATE_HOME/duvo3, by default ~/.local/state/duvo3), made or closed to others. Empty, with the reason noted, when
// neither can be had. Looked at afresh on every call.
std::string PrivateFolder();

// Why an object of the application was last refused in this process ("" when none was):
// what stands in its place and whose it is. Taking it forgets it.
void NoteObjectRefusal(const std::string& text);
std::string TakeObjectRefusal();

}  // namespace duvo3
