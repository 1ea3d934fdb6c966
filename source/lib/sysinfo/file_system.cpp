/*
 * Answers file questions without opening the files, and lists folders. IsFileInUse runs cheap stat
 * and access checks first and only then reads /proc/locks. LockTableHoldsFile scans that text one
 * line at a time through ParseLockLine, matching device numbers and inode. ListDirectory takes the
 * DiskPath of its argument and either lists a folder through ListFolder, which may call itself
 * once for the two-level modes, or describes one item through ItemEntry. Every listed time goes
 * through CtimeText.
 */
#include "lib/sysinfo/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iomanip>
#include <iterator>
#include <locale>
#include <optional>
#include <sstream>

#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {
namespace {

// ---- Lock table ----

// The fields of one /proc/locks line: "1: POSIX  ADVISORY  WRITE 123 08:01:456 0 EOF".
struct LockLine {
  // The second field of the line, as /proc/locks writes the lock's class.
  std::string kind;
  long pid = 0;
  FileIdentity file;
};

std::optional<LockLine> ParseLockLine(const std::string& line) {
  std::istringstream in(line);
  // The classic locale keeps the read of the process id independent of the global locale.
  in.imbue(std::locale::classic());
  std::string number, kind, mode, access, device;
  LockLine parsed;
  if (!(in >> number >> kind)) return std::nullopt;
  if (kind == "->") return std::nullopt;  // a request still waiting holds nothing
  if (!(in >> mode >> access >> parsed.pid >> device)) return std::nullopt;
  unsigned long long inode = 0;
  char rest = 0;
  // The device field reads as hex major, hex minor and decimal inode, so "08:01:456" gives 8, 1
  // and 456. The trailing %c raises the count to 4 when anything follows, so such a field is
  // rejected.
  if (std::sscanf(device.c_str(), "%x:%x:%llu%c", &parsed.file.major, &parsed.file.minor, &inode,
                  &rest) != 3) {
    return std::nullopt;
  }
  parsed.kind = kind;
  parsed.file.inode = inode;
  return parsed;
}

// ---- Listing ----

std::optional<DirEntry> ItemEntry(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  DirEntry entry;
  // The path splits at its last "/": "/a/b.txt" gives name "b.txt" and folder "/a/". A path with
  // no "/" is all name.
  const std::size_t slash = path.rfind('/');
  entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
  entry.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  entry.isDirectory = S_ISDIR(info.st_mode);
  entry.size = entry.isDirectory ? 0 : static_cast<std::int64_t>(info.st_size);
  // CreationTime gets the stat result already taken, and only its seconds are kept.
  entry.created = CtimeText(CreationTime(path, info).tv_sec);
  entry.modified = CtimeText(info.st_mtime);
  return entry;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// queried counts as no folder.
bool IsFolderPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void AppendItem(std::vector<DirEntry>& group, const std::string& path) {
  if (std::optional<DirEntry> entry = ItemEntry(path)) group.push_back(std::move(*entry));
}

void Append(std::vector<DirEntry>& to, std::vector<DirEntry>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// `prefix` is the folder's path with its final "/".
std::vector<DirEntry> ListFolder(const std::string& prefix, int mode) {
  // Modes outside 0..4 are rejected before the disk is touched.
  if (mode < kListAll || mode > kListTwoLevelsFolders) return {};
  if (!IsFolderPath(prefix)) return {};
  DIR* folder = ::opendir(prefix.c_str());
  if (folder == nullptr) return {};
  // All names are read and the stream is closed before any recursion, so at most one directory
  // stream is open at a time.
  std::vector<std::string> names;
  while (const dirent* item = ::readdir(folder)) names.emplace_back(item->d_name);
  ::closedir(folder);

  // Each item's group goes in front of the groups before it.
  std::vector<DirEntry> result;
  // Iterating in reverse while appending at the end puts the last enumerated item first and keeps
  // a folder's entry ahead of its own listing.
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    const std::string path = prefix + *name;
    const bool isFolder = IsFolderPath(path);
    std::vector<DirEntry> group;
    switch (mode) {
      case kListAll:
        AppendItem(group, path);
        break;
      case kListFolders:
      case kListFiles:
        // kListFolders keeps folders and kListFiles keeps the rest. "." and ".." count as folders
        // here.
        if (isFolder == (mode == kListFolders)) AppendItem(group, path);
        break;
      default: {
        // Neither "." nor "..": the folder's own items would come again through ".".
        const bool own = *name == "." || *name == "..";
        // kListTwoLevelsFolders drops the files at this level.
        if (!isFolder && mode == kListTwoLevels) AppendItem(group, path);
        if (isFolder && !own) {
          AppendItem(group, path);
          // The nested call uses mode 0 or 1, which never recurse, so the depth stops at two. Its
          // listing includes the sub-folder's own "." and "..". A sub-folder that cannot be opened
          // adds only its entry.
          Append(group, ListFolder(path + "/", mode == kListTwoLevels ? kListAll : kListFolders));
        }
      }
    }
    Append(result, std::move(group));
  }
  return result;
}

}  // namespace

bool LockTableHoldsFile(std::string_view locksText, const FileIdentity& file, pid_t ownPid) {
  std::istringstream lines{std::string(locksText)};
  std::string line;
  while (std::getline(lines, line)) {
    std::optional<LockLine> lock = ParseLockLine(line);
    if (!lock) continue;
    if (lock->kind != "POSIX" && lock->kind != "FLOCK" && lock->kind != "OFDLCK") continue;
    if (lock->file.major != file.major || lock->file.minor != file.minor ||
        lock->file.inode != file.inode) {
      continue;
    }
    // A matching lock under any other pid, -1 included, answers true at once. Locks held by this
    // process are passed over, so they never make the file look busy.
    if (lock->pid != static_cast<long>(ownPid)) return true;
  }
  return false;
}

bool IsFileInUse(const std::string& path) {
  const std::string diskPath = DiskPath(path);
  if (!FileExists(diskPath)) return false;
  struct stat info {};
  // A path that exists but cannot be queried is reported as in use.
  if (::stat(diskPath.c_str(), &info) != 0) return true;
  if (S_ISDIR(info.st_mode)) return true;
  // Without a write bit for anyone, the file counts as read-only even where the access check below
  // would pass.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // AT_EACCESS checks with the effective user and group ids, the ones an open would use.
  if (::faccessat(AT_FDCWD, diskPath.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return true;
  // The device number is split the way /proc/locks prints it, so it compares field by field with
  // ParseLockLine's result.
  const FileIdentity identity{major(info.st_dev), minor(info.st_dev),
                              static_cast<std::uint64_t>(info.st_ino)};
  return LockTableHoldsFile(ReadFileText("/proc/locks"), identity, ::getpid());
}

std::string CtimeText(std::time_t time) {
  struct tm local {};
  // A time that localtime_r cannot convert gives an empty text.
  if (::localtime_r(&time, &local) == nullptr) return {};
  std::ostringstream out;
  out.imbue(std::locale::classic());
  // %e pads a one-digit day with a space, as ctime does: "Jun  3".
  out << std::put_time(&local, "%a %b %e %H:%M:%S %Y") << '\n';
  return out.str();
}

std::vector<DirEntry> ListDirectory(const std::string& path, int mode) {
  const std::string diskPath = DiskPath(path);
  // Only a trailing "/" in the disk path asks for a folder listing. An empty path goes to
  // AppendItem, fails stat there and gives an empty result.
  if (!diskPath.empty() && diskPath.back() == '/') return ListFolder(diskPath, mode);
  std::vector<DirEntry> item;
  AppendItem(item, diskPath);
  return item;
}

int ShellFileOperation(int code, const std::string& from, const std::string& to) {
  switch (code) {
    case 1: return ShellMove(from, to);
    case 2: return ShellCopy(from, to);
    case 3: return ShellDelete(from);
    case 4: return ShellRename(from, to);
    default: return -1;
  }
}

}  // namespace duvo3
