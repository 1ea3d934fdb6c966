// Files, folders and small system helpers.
//
// Paths are narrow (UTF-8) texts. Both "\\" and "/" are accepted as separators; paths this
// code builds use "/". A path is absolute when it starts with "/".
// Nothing here keeps state; every function runs on its caller's thread.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace duvo3 {

// ---- Small system services ----

// 32 hex digits, no dashes; the third group (characters 13-16) lower case, the rest upper.
std::string NewGuidText();
// "a.b.c.d" product version of a Windows program file; the program's own version text for
// the running program itself; "" otherwise.
std::string FileVersionText(const std::string& path);
// The message for a script call with the wrong number of arguments. `op` is "=", ">" or "<".
std::string ParamCountError(int actual, int expected, const std::string& op);
// The same message with the arguments in the order the page-side objects pass them.
inline std::string ParamCountError(const std::string& op, int expected, int actual) {
  return ParamCountError(actual, expected, op);
}

inline constexpr const char* kParamCountMustBe = "The number of parameters must be ";
inline constexpr const char* kParamCountNotMore = "The number of parameters can not be more than ";
inline constexpr const char* kParamCountNotLess = "The number of parameters can not be less than ";
inline constexpr const char* kParamsInvalid = "The parameters is invalid.";

// Folder of the running program with a trailing "/".
std::string GetExeFolder();

// Registry root handles by their exact names; 0 for any other name.
using Hkey = std::uint32_t;
inline constexpr Hkey kHkeyNull = 0;
inline constexpr Hkey kHkeyClassesRoot = 0x80000000u;
inline constexpr Hkey kHkeyCurrentUser = 0x80000001u;
inline constexpr Hkey kHkeyLocalMachine = 0x80000002u;
inline constexpr Hkey kHkeyUsers = 0x80000003u;
inline constexpr Hkey kHkeyPerformanceData = 0x80000004u;
inline constexpr Hkey kHkeyCurrentConfig = 0x80000005u;
inline constexpr Hkey kHkeyDynData = 0x80000006u;
Hkey HkeyFromName(const std::string& name);

// ---- Paths and opening ----

// True when the text holds a NUL. The system takes a path only up to its first NUL, so such a
// text, which a page can make, would name another file than the one it spells: it names none.
bool HoldsNul(std::string_view text);

// The path as the disk takes it: paths may arrive with either separator, the disk only knows
// "/". A text holding NUL gives the empty path, which every file call refuses.
std::string DiskPath(std::string path);

// A path text from a script as the file functions take it: in the code page (NormalizeUtf8). A
// text holding NUL is handed on whole, since the conversion would end it at the NUL and so
// name another file; whole, it names none and every file function refuses it.
std::string PathFromScriptText(const std::string& utf8);

// Opens a regular file (or a link to one) with open(2)'s `flags` (O_CLOEXEC added) and never
// waits: a path that names a FIFO, whose open would wait for its other end for ever, a device,
// a socket or a folder is refused without reading or writing it, and so are the empty path and
// a text holding NUL. -1 with errno set when refused or when the open fails. The descriptor
// that comes back blocks as usual.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);
// The same for a stdio stream; `mode` is fopen's ("r", "wb", "ab+", ...). Null when refused.
std::FILE* OpenRegularStream(const std::string& path, const char* mode);
struct StdioCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;
// True when the path names something other than a regular file or a folder (a FIFO, a device,
// a socket), which no file function reads, writes, replaces or creates over. Links are followed.
bool IsSpecialFile(const std::string& path);

// When the file at `path` (links followed) was made: its birth time where the file system keeps
// one (ext4, xfs, btrfs, tmpfs and others), else its status change time from `info`, the
// stat(2) of the same path, which is the nearest the others have.
struct timespec CreationTime(const std::string& path, const struct stat& info);

// ---- Existence and folders ----

// True when the path is not empty and exists (file or folder).
bool FileExists(const std::string& path);
// True when the path is a regular file that can be opened for reading (false for folders,
// FIFOs and devices).
bool CanOpenFile(const std::string& path);
// Creates every missing folder; true only when the final mkdir of the whole path succeeded.
bool MakeDirs(const std::string& path);
// True for an existing folder, false for anything else that exists; otherwise creates the
// folders.
bool EnsureFolder(const std::string& path);
// Creates a folder, or an empty file when the last part of the path holds a ".". True for an
// existing file or folder; false for an existing FIFO, device or socket.
bool CreatePathOnDisk(const std::string& path);
// Like CreatePathOnDisk, but an existing file is replaced by an empty one; an existing FIFO,
// device or socket is left alone (false).
bool RecreateFileOnDisk(const std::string& path);
// The file branch of CreatePathOnDisk alone.
bool CreateFilePathOnDisk(const std::string& path);
// Makes the parent folder and checks that the file can be written; leaves no file behind.
bool PrepareNewFilePath(const std::string& path);

// ---- Names a server suggests for a file ----

// The last path component of a name the server suggested (either separator counts); nullopt
// for a name that leaves nothing to save under ("", "." and "..").
std::optional<std::string> SafeDownloadFileName(const std::string& suggested);

// Where a silent download is saved: the folder, a "/" unless it ends in one, and the safe form
// of the server's name; nullopt when the name leaves nothing to save under.
std::optional<std::string> DownloadTargetPath(const std::string& folder,
                                              const std::string& suggested);

// The name with " (n)" before its extension ("a.txt", 1 -> "a (1).txt"); a name without an
// extension, or whose only dot leads it (".bashrc"), gets it at the end; "x.tar.gz" keeps its
// two-part extension whole ("x (1).tar.gz").
std::string NumberedFileName(const std::string& name, int number);

// Makes an empty file at `path`, or, when something already has that name, at the first free
// NumberedFileName beside it, and gives the path it made. Nothing that is there is opened,
// followed or replaced. nullopt when no file could be made (the folder is missing or not
// writable, the name is too long, or every number up to a bound is taken).
std::optional<std::string> CreateFreeFile(const std::string& path);

// ---- Listings. A symlinked folder is never descended into (a link up the tree would make the
// walk endless): ListPathsRecursive lists its path, ListFilesRecursive leaves it out. ----

inline constexpr const char* kListFolderError = "can not match the folder path";

// Appends {folder, file name} for every file below `folder`. Throws an Error with kListFolderError.
void ListFilesRecursive(const std::string& folder, std::vector<std::vector<std::string>>& out);
// Appends folder + "/" + name for every folder (before its content) and file. Throws
// an Error with kListFolderError.
void ListPathsRecursive(const std::string& folder, std::vector<std::string>& out);

// ---- Whole files (binary, unchanged bytes); only regular files are read or written ----

std::string ReadFileText(const std::string& path);
// As ReadFileText, for a file that may be of any size or never end (a page names it): nullopt
// when the file holds more than `limit` bytes, by its size or by what was read, which is read no
// further then.
std::optional<std::string> ReadFileTextWithin(const std::string& path, std::size_t limit);
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// Reads a regular file to its end in pieces: `begin` learns the size the file has once open (0
// when its size says nothing, as for many files under /proc) and gives the memory that each
// piece is read into; `take` gets the count of every piece read, all of them full but the last.
// A file of megabytes is never gathered in one buffer of its own. False when the file cannot be
// opened (nothing is asked for then); nothing is read when `begin` gives no memory, and nothing
// more once `take` answers false (a file that grows without end is read no further).
bool ReadFileInPieces(const std::string& path,
                      const std::function<std::span<std::uint8_t>(std::size_t size)>& begin,
                      const std::function<bool(std::size_t count)>& take);
// Mode "0" appends; any other mode text replaces the content (ReplaceFileContent). False when
// not every byte reached the file; a failed append leaves the file as long as it was.
bool WriteFileText(const std::string& path, const std::string& content, const std::string& mode);

// Makes the regular file at `path` (created when missing) hold `content`, never half of it: the
// bytes go to a new file beside it, which takes the old one's place, with its mode and owner,
// only once every byte was written and the file closed; on a failure (a full disk) the old file
// stays as it was and the answer is false. Where no new file can take its place (a folder this
// user may not write, a file whose owner and group this user cannot give to a new file, a file
// with several hard links, a link to nowhere) the file itself is rewritten, every write
// checked. A read-only file, a FIFO, a device or a folder is refused. The new file is not
// synced before it takes the old one's place: a crash of the machine itself may leave either.
bool ReplaceFileContent(const std::string& path, std::string_view content);

// Writes all of `bytes` to the descriptor from its position; false when a write fails.
bool WriteAll(int fd, std::string_view bytes);

// ---- Shell-style file operations: -1 when the source is empty or missing, 0 on success,
// otherwise an errno value. Move and copy put the source inside `to` when that is an existing
// folder, make missing parent folders of the target and overwrite existing files; a folder is
// never copied into itself. ----

int ShellMove(const std::string& from, const std::string& to);
int ShellCopy(const std::string& from, const std::string& to);
int ShellDelete(const std::string& path);
int ShellRename(const std::string& from, const std::string& to);

// ---- Masks ----

// Unanchored "*" mask match, byte by byte and case-sensitive.
bool MatchStarPattern(const char* text, const char* mask);
inline bool MatchStarPattern(const std::string& text, const std::string& mask) {
  return MatchStarPattern(text.c_str(), mask.c_str());
}

}  // namespace duvo3
