/*
 * Finds the name of the user running the process and whether that user counts as an administrator.
 * The user counts when the effective uid is root or when any of the user's groups is named sudo,
 * wheel or admin. The groups come from two places: the account database's list for the real uid,
 * and the process's own supplementary groups. Each group id is turned into a name. An id that
 * cannot be resolved becomes "" and never matches.
 */
#include "lib/sysinfo/user_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace duvo3 {
namespace {

constexpr const char* kAdminGroups[] = {"sudo", "wheel", "admin"};

std::string GroupName(gid_t gid) {
  // If a group entry needs more than 16384 bytes, getgrgid_r fails, and that group reads as "" and
  // so never as an admin group.
  std::vector<char> buffer(16384);
  struct group entry {};
  struct group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return found->gr_name;
}

}  // namespace

bool IsAdministrator(uid_t effective_uid, const std::vector<std::string>& group_names) {
  // The effective uid is tested, so a process running as root through setuid counts even when its
  // real user does not.
  if (effective_uid == 0) return true;
  for (const char* admin : kAdminGroups)
    if (std::find(group_names.begin(), group_names.end(), admin) != group_names.end()) return true;
  return false;
}

UserAccount GetUserNameAndAdmin() {
  UserAccount account;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<gid_t> gids;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    account.name = found->pw_name;
    // Sixty-four slots are tried first. When the user has more groups, getgrouplist returns -1 and
    // sets count to the number needed, so the second call gets a vector of that size. A second
    // failure leaves no database groups.
    int count = 64;
    gids.resize(count);
    if (::getgrouplist(found->pw_name, found->pw_gid, gids.data(), &count) < 0) {
      gids.resize(count);
      if (::getgrouplist(found->pw_name, found->pw_gid, gids.data(), &count) < 0) count = 0;
    }
    gids.resize(count);
  }
  // The process's own groups count too: they may come from outside the account database.
  const int own = ::getgroups(0, nullptr);
  // getgroups(0, nullptr) only returns the count. A zero count or an error adds nothing.
  if (own > 0) {
    std::vector<gid_t> process_gids(own);
    const int got = ::getgroups(own, process_gids.data());
    if (got > 0) gids.insert(gids.end(), process_gids.begin(), process_gids.begin() + got);
  }
  std::vector<std::string> names;
  for (gid_t gid : gids) names.push_back(GroupName(gid));
  account.is_administrator = IsAdministrator(::geteuid(), names);
  return account;
}

}  // namespace duvo3
