// Folders that only this user may enter, and the words that tell a user whose object stands in
// the way when one is refused.
#pragma once

#include <sys/types.h>

#include <string>

namespace duvo3 {

// "user NAME (uid N)", or "uid N" for a user without a name.
std::string UserText(uid_t uid);

// What stands at `path` and whose it is, for a message: "PATH belongs to user NAME (uid N)", or
// "PATH: " and the reason it cannot be looked at.
std::string DescribeOwner(const std::string& path);

// Makes `path` a folder that only this user can enter: a missing one is made mode 0700 (with
// its missing parents), an existing folder of this user's is closed to others (chmod 0700).
// False, with `problem` naming what stands there and whose it is, when that is a link (even to
// a folder of this user's) or no folder of this user's, when it is a folder users share by its sticky bit (as /tmp, which is never
// closed), or when it cannot be made or closed.
bool MakePrivateFolder(const std::string& path, std::string* problem = nullptr);

}  // namespace duvo3
