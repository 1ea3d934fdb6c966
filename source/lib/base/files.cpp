#include "lib/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "lib/base/error.h"
#include "lib/base/pe_version.h"
#include "lib/base/staged_files.h"
#include "lib/base/text.h"

#ifndef DUVO3_VERSION_TEXT
#define DUVO3_VERSION_TEXT "0.0.0"
#endif

namespace duvo3 {

namespace fs = std::filesystem;

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string DiskPath(std::string path) {
  if (HoldsNul(path)) return {};
  ReplaceAll(path, "\\", "/");
  return path;
}

std::string PathFromScriptText(const std::string& utf8) { return HoldsNul(utf8) ? utf8 : NormalizeUtf8(utf8); }

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  if (path.empty() || HoldsNul(path)) {
    errno = ENOENT;
    return -1;
  }
  auto refusal = [](mode_t kind) { return S_ISDIR(kind) ? EISDIR : ENXIO; };
  struct stat st {};
  // Looked at before it is opened: opening a device can itself act on it.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = refusal(st.st_mode);
    return -1;
  }
  // Should the path have become a FIFO since, the open returns at once instead of waiting.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = refusal(st.st_mode);
    ::close(fd);
    errno = error;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

std::FILE* OpenRegularStream(const std::string& path, const char* mode) {
  const std::string_view text(mode != nullptr ? mode : "");
  const bool update = text.find('+') != std::string_view::npos;
  int flags = 0;
  switch (text.empty() ? '\0' : text.front()) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  const int fd = OpenRegularFile(path, flags);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, mode);
  if (file == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

struct timespec CreationTime(const std::string& path, const struct stat& info) {
  struct statx extended {};
  if (!path.empty() && !HoldsNul(path) &&
      ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME) != 0) {
    struct timespec birth {};
    birth.tv_sec = static_cast<time_t>(extended.stx_btime.tv_sec);
    birth.tv_nsec = static_cast<long>(extended.stx_btime.tv_nsec);
    return birth;
  }
  return info.st_ctim;
}

bool IsSpecialFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && !HoldsNul(path) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
         !S_ISDIR(st.st_mode);
}

namespace {

bool PathExists(const std::string& disk_path) {
  return !disk_path.empty() && ::access(disk_path.c_str(), F_OK) == 0;
}

bool IsFolder(const std::string& disk_path) {
  struct stat st {};
  return ::stat(disk_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opens the file for writing (creating or emptying it) and closes it again.
bool TouchEmptyFile(const std::string& disk_path) {
  const int fd = OpenRegularFile(disk_path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The text before the last separator; "" when there is none.
std::string ParentOf(const std::string& disk_path) {
  std::size_t slash = disk_path.rfind('/');
  return slash == std::string::npos ? std::string() : disk_path.substr(0, slash);
}

// A path without a parent part lives in the current folder, which exists.
bool EnsureParent(const std::string& parent) {
  if (parent.empty()) return true;
  if (!PathExists(parent)) MakeDirs(parent);
  return PathExists(parent);
}

bool HasDotAfterFirstChar(const std::string& disk_path) {
  return disk_path.size() > 1 && disk_path.find('.', 1) != std::string::npos;
}

bool LastPartHasDot(const std::string& disk_path) {
  std::size_t slash = disk_path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return disk_path.find('.', start) != std::string::npos;
}

// Where a shell-style move or copy puts `from`: inside `to` when that is an existing folder.
fs::path ShellTarget(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::is_directory(to, ec)) return to / from.filename();
  return to;
}

int ErrorValue(const std::error_code& ec) { return ec.value() != 0 ? ec.value() : EIO; }

// True when `inner` is `outer` or lies below it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
  std::error_code ec;
  fs::path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
  fs::path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
  auto [b_end, a_at] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
  return b_end == b.end();
}

int CopyTree(const fs::path& from, const fs::path& target) {
  std::error_code ec;
  // A folder copied into itself would grow until the paths became too long.
  if (fs::is_directory(from, ec) && IsWithin(target, from)) return EINVAL;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  ec.clear();
  fs::copy(from, target,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing |
               fs::copy_options::copy_symlinks,
           ec);
  return ec ? ErrorValue(ec) : 0;
}

template <typename OnFile, typename OnFolder>
void WalkFolder(const std::string& folder, OnFile on_file, OnFolder on_folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) throw Error(kListFolderError);
  enum class Kind { kFile, kFolder, kLinkedFolder };
  std::vector<std::pair<std::string, Kind>> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    // lstat, not stat: a symlinked folder is not descended into, since a link back up the
    // tree would make the walk endless.
    struct stat st {};
    Kind kind = Kind::kFile;
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        kind = Kind::kFolder;
      } else if (S_ISLNK(st.st_mode) && IsFolder(path)) {
        kind = Kind::kLinkedFolder;
      }
    }
    entries.emplace_back(std::move(name), kind);
  }
  ::closedir(dir);
  for (const auto& [name, kind] : entries) {
    std::string path = folder + "/" + name;
    if (kind == Kind::kFile) {
      on_file(name, path);
    } else {
      on_folder(name, path, /*descend=*/kind == Kind::kFolder);
    }
  }
}

void ListFilesInto(const std::string& folder, std::vector<std::vector<std::string>>& out) {
  WalkFolder(
      folder, [&](const std::string& name, const std::string&) { out.push_back({folder, name}); },
      [&](const std::string&, const std::string& path, bool descend) {
        if (descend) ListFilesInto(path, out);
      });
}

void ListPathsInto(const std::string& folder, std::vector<std::string>& out) {
  WalkFolder(
      folder, [&](const std::string&, const std::string& path) { out.push_back(path); },
      [&](const std::string&, const std::string& path, bool descend) {
        out.push_back(path);
        if (descend) ListPathsInto(path, out);
      });
}

// The version as four numbers: "3.0" becomes "3.0.0.0".
std::string FourPartVersion(std::string version) {
  int parts = version.empty() ? 0 : 1;
  for (char c : version) parts += c == '.';
  for (; parts < 4; ++parts) version += parts == 0 ? "0" : ".0";
  return version;
}

}  // namespace

// ---- Small system services ----

std::string NewGuidText() {
  unsigned char b[16];
  std::size_t got = 0;
  while (got < sizeof b) {
    ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    got += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  unsigned data1 = (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
  unsigned data2 = (unsigned(b[4]) << 8) | b[5];
  unsigned data3 = (unsigned(b[6]) << 8) | b[7];
  char text[64] = {};
  std::snprintf(text, sizeof text, "%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", data1, data2,
                data3, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::string FileVersionText(const std::string& path) {
  if (path.empty()) return {};
  std::string disk_path = DiskPath(path);
  std::error_code ec;
  if (fs::equivalent(disk_path, "/proc/self/exe", ec) && !ec) {
    return FourPartVersion(DUVO3_VERSION_TEXT);
  }
  std::optional<PeProductVersion> version = ReadPeProductVersion(disk_path);
  if (!version) return {};
  return std::to_string(version->ms >> 16) + "." + std::to_string(version->ms & 0xFFFF) + "." +
         std::to_string(version->ls >> 16) + "." + std::to_string(version->ls & 0xFFFF);
}

std::string ParamCountError(int actual, int expected, const std::string& op) {
  std::string n = IntToText(expected);
  if (op == "=" && actual != expected) return kParamCountMustBe + n + ".";
  if (op == ">" && actual > expected) return kParamCountNotMore + n + ".";
  if (op == "<" && actual < expected) return kParamCountNotLess + n + ".";
  return kParamsInvalid;
}

std::string GetExeFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string text = exe.string();
  std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

Hkey HkeyFromName(const std::string& name) {
  static constexpr std::pair<const char*, Hkey> kRoots[] = {
      {"HKEY_CLASSES_ROOT", kHkeyClassesRoot},
      {"HKEY_CURRENT_USER", kHkeyCurrentUser},
      {"HKEY_LOCAL_MACHINE", kHkeyLocalMachine},
      {"HKEY_USERS", kHkeyUsers},
      {"HKEY_PERFORMANCE_DATA", kHkeyPerformanceData},
      {"HKEY_CURRENT_CONFIG", kHkeyCurrentConfig},
      {"HKEY_DYN_DATA", kHkeyDynData},
  };
  for (const auto& [root_name, key] : kRoots) {
    if (name == root_name) return key;
  }
  return kHkeyNull;
}

// ---- Existence and folders ----

bool FileExists(const std::string& path) { return PathExists(DiskPath(path)); }

bool CanOpenFile(const std::string& path) {
  const int fd = OpenRegularFile(DiskPath(path), O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool MakeDirs(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (disk_path.empty()) return false;
  for (std::size_t i = 0; i < disk_path.size(); ++i) {
    if (disk_path[i] != '/') continue;
    // An empty prefix is the root of an absolute path, which always exists.
    if (i == 0) continue;
    std::string prefix = disk_path.substr(0, i);
    if (!PathExists(prefix) && ::mkdir(prefix.c_str(), 0777) != 0) return false;
  }
  return ::mkdir(disk_path.c_str(), 0777) == 0;
}

bool EnsureFolder(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (PathExists(disk_path)) return IsFolder(disk_path);
  MakeDirs(disk_path);
  return PathExists(disk_path);
}

bool CreatePathOnDisk(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (disk_path.empty()) return false;
  if (PathExists(disk_path)) return !IsSpecialFile(disk_path);
  // A last part holding a "." names a file; anything else is a folder. Dots in the folders on
  // the way (".config", "site.d") say nothing about the last part.
  if (!LastPartHasDot(disk_path)) {
    MakeDirs(disk_path);
    return PathExists(disk_path);
  }
  if (!EnsureParent(ParentOf(disk_path))) return false;
  return TouchEmptyFile(disk_path);
}

bool RecreateFileOnDisk(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (IsSpecialFile(disk_path)) return false;
  if (PathExists(disk_path) && !IsFolder(disk_path)) {
    if (::unlink(disk_path.c_str()) != 0) return false;
  }
  return CreatePathOnDisk(disk_path);
}

bool CreateFilePathOnDisk(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (!HasDotAfterFirstChar(disk_path)) return false;
  if (PathExists(disk_path)) return !IsSpecialFile(disk_path);
  if (!EnsureParent(ParentOf(disk_path))) return false;
  return TouchEmptyFile(disk_path);
}

bool PrepareNewFilePath(const std::string& path) {
  std::string disk_path = DiskPath(path);
  if (!HasDotAfterFirstChar(disk_path)) return false;
  if (!EnsureParent(ParentOf(disk_path))) return false;
  if (!TouchEmptyFile(disk_path)) return false;
  ::unlink(disk_path.c_str());
  return true;
}

// ---- Listings ----

void ListFilesRecursive(const std::string& folder, std::vector<std::vector<std::string>>& out) {
  ListFilesInto(DiskPath(folder), out);
}

void ListPathsRecursive(const std::string& folder, std::vector<std::string>& out) {
  ListPathsInto(DiskPath(folder), out);
}

// ---- Whole files ----

namespace {

// A regular file open for reading, with the size it had when opened (0 when its size says
// nothing, as for many files under /proc); closed with the object.
class ReadableFile {
 public:
  explicit ReadableFile(const std::string& path) : fd_(OpenRegularFile(DiskPath(path), O_RDONLY)) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_size > 0) size_ = static_cast<std::size_t>(st.st_size);
  }
  ~ReadableFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  bool open() const { return fd_ >= 0; }
  std::size_t size() const { return size_; }

  // Fills `into` as far as the file goes: the count read, short only at the end of the file
  // (or at an error, which ends the reading as the end would).
  std::size_t Fill(std::uint8_t* into, std::size_t room) {
    std::size_t filled = 0;
    while (filled < room) {
      const ssize_t got = ::read(fd_, into + filled, room - filled);
      if (got > 0) {
        filled += static_cast<std::size_t>(got);
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    return filled;
  }

 private:
  int fd_;
  std::size_t size_ = 0;
};

// The whole content of a regular file, read into `out` (a std::string or a byte vector) in one
// block of the size the file has: growing a buffer chunk by chunk copies it again and again, and
// on a virtual machine the first touch of every fresh page is what a read of megabytes costs.
// A file whose size says nothing or that grows meanwhile is read on to its end all the same,
// unless it holds more than `limit` bytes: then `out` is emptied and the answer is false, as
// soon as the size or the bytes read say so (a file under /proc may never end).
template <typename Buffer>
bool ReadWholeFile(const std::string& path, Buffer& out,
                   std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  out.clear();
  ReadableFile file(path);
  if (!file.open()) return true;
  if (file.size() > limit) return false;
  // One byte more than the size, so that reaching the end needs no further growth.
  constexpr std::size_t kUnknownSizeRoom = 4096;
  // Room beyond the limit shows that the file goes beyond it: a whole first piece's worth, as
  // some files refuse reads of other sizes (/proc/self/pagemap, of whole entries only), and a
  // refused read would end the reading as the end of the file does.
  const std::size_t most = limit <= std::numeric_limits<std::size_t>::max() - kUnknownSizeRoom
                               ? limit + kUnknownSizeRoom
                               : std::numeric_limits<std::size_t>::max();
  out.resize(std::min(file.size() > 0 ? file.size() + 1 : kUnknownSizeRoom, most));
  std::size_t filled = 0;
  while (true) {
    const std::size_t room = out.size() - filled;
    const std::size_t got = file.Fill(reinterpret_cast<std::uint8_t*>(out.data()) + filled, room);
    filled += got;
    if (filled > limit) {
      Buffer().swap(out);
      return false;
    }
    if (got < room) break;
    out.resize(std::min(out.size() * 2, most));
  }
  out.resize(filled);
  return true;
}

}  // namespace

bool ReadFileInPieces(const std::string& path,
                      const std::function<std::span<std::uint8_t>(std::size_t size)>& begin,
                      const std::function<bool(std::size_t count)>& take) {
  ReadableFile file(path);
  if (!file.open()) return false;
  const std::span<std::uint8_t> room = begin(file.size());
  if (room.empty()) return true;
  while (true) {
    const std::size_t got = file.Fill(room.data(), room.size());
    if (got > 0 && !take(got)) return true;
    if (got < room.size()) return true;
  }
}

std::string ReadFileText(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

std::optional<std::string> ReadFileTextWithin(const std::string& path, std::size_t limit) {
  std::string text;
  if (!ReadWholeFile(path, text, limit)) return std::nullopt;
  return text;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

namespace {

// Writes the content into the file itself from its start (or, appending, at its end), checking
// every write; a failed append cuts the file back to the length it had.
bool WriteInPlace(const std::string& disk_path, std::string_view content, bool append) {
  const int fd = OpenRegularFile(disk_path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
  if (fd < 0) return false;
  struct stat st {};
  const off_t old_size = append && ::fstat(fd, &st) == 0 ? st.st_size : 0;
  bool ok = WriteAll(fd, content);
  if (!ok && append) {
    while (::ftruncate(fd, old_size) != 0 && errno == EINTR) continue;
  }
  ok = ::close(fd) == 0 && ok;
  return ok;
}

}  // namespace

bool ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::string disk_path = DiskPath(path);
  if (disk_path.empty()) return false;
  struct stat old {};
  const bool exists = ::stat(disk_path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
    return false;
  }
  // A link to nowhere is written through, as an open would.
  struct stat link {};
  const bool dangling = !exists && ::lstat(disk_path.c_str(), &link) == 0;
  // Another name of the same file would keep the old content if a new file took this name.
  if (dangling || (exists && old.st_nlink > 1)) return WriteInPlace(disk_path, content, false);
  // The new file must take the place of the file itself, not of a link to it.
  std::string target = disk_path;
  if (exists) {
    if (::access(disk_path.c_str(), W_OK) != 0) return false;
    char* real = ::realpath(disk_path.c_str(), nullptr);
    if (real == nullptr) return false;
    target = real;
    std::free(real);
  }
  std::string temp;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : target.substr(0, slash);
  const int fd = CreateTempFileIn(folder, temp);
  if (fd < 0) {
    // A folder this user may not write may still hold a file they may.
    if (errno == EACCES || errno == EPERM || errno == EROFS) return WriteInPlace(disk_path, content, false);
    return false;
  }
  if (exists) {
    // The new file must be the old one's owner's. Where this user may not give it away (a
    // file of another user or group that they may write), the file itself is rewritten.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return WriteInPlace(disk_path, content, false);
    }
  }
  // The old file's mode, or a new file's, only now that the content is whole: until then the
  // file is this user's alone.
  bool ok = WriteAll(fd, content) && ::fchmod(fd, ModeForReplacing(target)) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  if (RenameDurably(temp, target)) return true;
  // The whole text fitted, but the name may not be taken over (another user's file in a sticky
  // folder, a file mounted over): the file itself is rewritten, as it always could be.
  const int error = errno;
  ::unlink(temp.c_str());
  if (error == EPERM || error == EACCES || error == EBUSY) return WriteInPlace(disk_path, content, false);
  errno = error;
  return false;
}

bool WriteFileText(const std::string& path, const std::string& content, const std::string& mode) {
  if (mode == "0") {
    const std::string disk_path = DiskPath(path);
    return !disk_path.empty() && WriteInPlace(disk_path, content, true);
  }
  return ReplaceFileContent(path, content);
}

// ---- Shell-style file operations ----

int ShellMove(const std::string& from, const std::string& to) {
  std::string source = DiskPath(from);
  if (!PathExists(source)) return -1;
  fs::path target = ShellTarget(source, DiskPath(to));
  std::error_code ec;
  if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
  ec.clear();
  fs::rename(source, target, ec);
  if (!ec) return 0;
  if (ec != std::errc::cross_device_link) return ErrorValue(ec);
  // Another file system: copy, then remove the source.
  if (int result = CopyTree(source, target); result != 0) return result;
  fs::remove_all(source, ec);
  return ec ? ErrorValue(ec) : 0;
}

int ShellCopy(const std::string& from, const std::string& to) {
  std::string source = DiskPath(from);
  if (!PathExists(source)) return -1;
  return CopyTree(source, ShellTarget(source, DiskPath(to)));
}

int ShellDelete(const std::string& path) {
  std::string target = DiskPath(path);
  if (!PathExists(target)) return -1;
  std::error_code ec;
  fs::remove_all(target, ec);
  return ec ? ErrorValue(ec) : 0;
}

int ShellRename(const std::string& from, const std::string& to) {
  std::string source = DiskPath(from);
  if (!PathExists(source)) return -1;
  std::error_code ec;
  fs::rename(source, DiskPath(to), ec);
  return ec ? ErrorValue(ec) : 0;
}

// ---- Masks ----

bool MatchStarPattern(const char* text, const char* mask) {
  for (;;) {
    if (text == nullptr || mask == nullptr || *text == '\0' || *mask == '\0') return false;
    while (*mask == '*') ++mask;
    if (*mask == '\0') return true;
    const char* star = std::strchr(mask, '*');
    std::size_t piece_length = star ? static_cast<std::size_t>(star - mask) : std::strlen(mask);
    std::string piece(mask, piece_length);
    const char* found = std::strstr(text, piece.c_str());
    if (found == nullptr) return false;
    if (star == nullptr) return true;
    text = found + 1;
    mask = star;
  }
}

std::optional<std::string> SafeDownloadFileName(const std::string& suggested) {
  const std::size_t separator = suggested.find_last_of("/\\");
  std::string name = separator == std::string::npos ? suggested : suggested.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string> DownloadTargetPath(const std::string& folder,
                                              const std::string& suggested) {
  std::optional<std::string> name = SafeDownloadFileName(suggested);
  if (!name) return std::nullopt;
  if (folder.empty() || folder.back() == '/') return folder + *name;
  return folder + "/" + *name;
}

std::string NumberedFileName(const std::string& name, int number) {
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    const std::size_t before = name.rfind('.', dot - 1);
    const std::size_t start = before == std::string::npos ? 0 : before + 1;
    if (before != std::string::npos && before > 0 && name.compare(start, dot - start, "tar") == 0) {
      dot = before;
    }
  }
  const std::string mark = " (" + std::to_string(number) + ")";
  if (dot == std::string::npos || dot == 0) return name + mark;
  return name.substr(0, dot) + mark + name.substr(dot);
}

std::optional<std::string> CreateFreeFile(const std::string& path) {
  // Taken names are common in a download folder, thousands of them are not.
  constexpr int kMostTries = 10000;
  const std::string disk_path = DiskPath(path);
  const std::size_t separator = disk_path.rfind('/');
  const std::string folder = separator == std::string::npos ? "" : disk_path.substr(0, separator + 1);
  const std::string name = disk_path.substr(folder.size());
  if (name.empty()) return std::nullopt;
  for (int number = 0; number < kMostTries; ++number) {
    const std::string candidate = number == 0 ? disk_path : folder + NumberedFileName(name, number);
    // O_EXCL: an existing file, folder or link (even a dangling one) of that name is left as it is.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace duvo3
