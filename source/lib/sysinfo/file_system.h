// The stateless file and folder operations of the system object: whether a file is in use,
// the folder listing, and the shell-style file operation by its code.
//
// Paths are narrow (UTF-8) texts. Both "\\" and "/" are accepted as separators; paths built
// here use "/". Everything runs on the caller's thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace duvo3 {

// ---- In use ----

// Where a file lives on disk, as the kernel's lock table names it.
struct FileIdentity {
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t inode = 0;
};

// Whether a /proc/locks text shows a lock (flock, fcntl or open-file-description) held on the
// file by a process other than `ownPid`. Waiting requests ("->") hold nothing yet; leases do
// not keep anyone from opening the file. A lock whose holder the kernel does not name (-1)
// counts, since it may be anyone's.
bool LockTableHoldsFile(std::string_view locksText, const FileIdentity& file, pid_t ownPid);

// True for a folder, a file this process may not open for reading and writing, a file without
// any write permission (read-only even to the administrator), and a file that another process
// holds locked. False for a missing path. The file itself is never opened: closing a
// descriptor would drop the fcntl locks this process holds on it (a database's, say).
bool IsFileInUse(const std::string& path);

// ---- Listing ----

// One item of a listing.
struct DirEntry {
  std::string name;    // the last component of the item's path
  bool isDirectory = false;
  std::int64_t size = 0;  // bytes; 0 for folders. Files of 2 GiB and more keep their size.
  std::string folder;  // the item's path up to and including its last "/" ("" when none)
  std::string created;   // creation time (CreationTime), in ctime's form: "Wed Jun 30 21:49:08 1993\n"
  std::string modified;  // last-write time, the same form
};

// The local time in ctime's form (weekday, month, day, time, four-digit year, line break),
// always in English.
std::string CtimeText(std::time_t time);

// Listing modes.
enum ListMode : int {
  kListAll = 0,
  kListFolders = 1,
  kListFiles = 2,
  kListTwoLevels = 3,         // the files, and every sub-folder with everything in it
  kListTwoLevelsFolders = 4,  // the sub-folders, and every sub-folder's sub-folders
};

// A path ending in a separator lists that folder's items in `mode`, "." and ".." included,
// the item enumerated last first; any other path gives the one item it names (mode ignored).
// A missing path, an item that cannot be queried and an unknown mode give nothing.
// In the two-level modes a sub-folder's entry comes first in its group, followed by its own
// listing (all items, or its folders); the folder's files appear once.
std::vector<DirEntry> ListDirectory(const std::string& path, int mode);

// ---- Shell-style operations ----

// 1 move, 2 copy, 3 delete (at once, no trash), 4 rename, with the results of ShellMove,
// ShellCopy, ShellDelete and ShellRename; -1 for any other code, doing nothing.
int ShellFileOperation(int code, const std::string& from, const std::string& to);

}  // namespace duvo3
