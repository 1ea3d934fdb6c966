// The user running the process and whether that user administers the machine.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace duvo3 {

struct UserAccount {
  std::string name;  // "" when the account database has no entry
  bool is_administrator = false;
};

// Administrators run as root or belong to one of the groups that may use sudo.
bool IsAdministrator(uid_t effective_uid, const std::vector<std::string>& group_names);

UserAccount GetUserNameAndAdmin();

}  // namespace duvo3
