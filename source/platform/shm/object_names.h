// POSIX names for the named kernel objects of one application.
//
// The objects live in /dev/shm, a folder every user shares, so a name never carries the raw
// application id (any text a manifest holds); it carries the user id and a hash of the
// application id instead: "/duvo3-<uid>-<16 hex digits>-<tag>".
#pragma once

#include <cstdint>
#include <string>

namespace duvo3 {

// 64-bit FNV-1a of the text.
std::uint64_t HashAppId(const std::string& appId);

// "duvo3-<uid>-<hash>": what every object name of the application starts with (without "/").
std::string AppObjectPrefix(const std::string& appId);

// "/" + AppObjectPrefix(appId) + "-" + tag: a name for shm_open or sem_open.
std::string AppObjectName(const std::string& appId, const std::string& tag);

// The folder of the application's lock files: $XDG_RUNTIME_DIR when it is a folder of this
// user's, /dev/shm otherwise.
std::string LockFileFolder();

}  // namespace duvo3
