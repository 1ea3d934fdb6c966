// New files written under temporary names beside the paths they are to take, so that a write
// that fails half way never costs the file that stood there, and no other user can open one
// while it is written.
//
// Every writer that replaces a file (a page's file writes, INI values, extracted archives,
// decrypted files, packed archives, installed packages, the autostart entry) makes its
// temporary file here.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace duvo3 {

// Creates a new, empty file of an unused hidden name in `folder` ("" is the current folder),
// open for writing, readable and writable by this user alone: permissions count when a file is
// opened, so another user who opened it now could read all that is written into it later. The
// writer gives it its real mode (NewFileMode, ModeForReplacing) once its content is whole.
// The name is ".duvo3-", this process's id, "-" and 12 random hex digits: one that a process
// left behind when it ended (a crash) is known as such by RemoveStaleTempFiles.
// The descriptor, and its path in `path`; -1 with errno set when it cannot be made.
int CreateTempFileIn(const std::string& folder, std::string& path);

// Removes from `folder` the files CreateTempFileIn made there for this user whose process has
// ended: what a crash left behind. A file of a process that still runs (one being written) and
// other users' files stay.
void RemoveStaleTempFiles(const std::string& folder);

// Whether a file may take the name `path` by a rename: nothing stands there, or a regular file
// or a link (the link itself is replaced, never what it points to). A folder, a FIFO, a socket
// or a device is no file to replace: the rename would put a plain file in its place, and every
// program that uses it would then find that.
bool MayReplaceByRename(const std::string& path);

// The mode a new file gets: 0666 less this process's umask.
mode_t NewFileMode();
// The permission bits of the regular file at `path` (links followed), which a file that takes
// its place keeps; NewFileMode() when none stands there.
mode_t ModeForReplacing(const std::string& path);

// Gives the file at `temp_path` the name `final_path`, replacing a file or a link that stands
// there, so that after a crash that name holds the old file or the new one whole: the new
// file's content is flushed to the disk before the rename, and its folder after it. False with
// errno set when something else stands at `final_path` (MayReplaceByRename: EISDIR for a
// folder, ENXIO for the rest), the content cannot be flushed (no name is taken then) or the
// rename fails; a folder that cannot be flushed leaves the rename done (true).
bool RenameDurably(const std::string& temp_path, const std::string& final_path);

// Flushes a folder ("" is the current one), so that a name just given in it stays after a
// crash. What gave the name is done whatever this gives, so a failure is not told.
void FlushFolder(const std::string& folder);

// For tests: `watcher` is called with the path of every temporary file right after it was
// made, before a byte is written into it, on the writer's thread. Null (the default) for none.
using TempFileWatcher = void (*)(const std::string& temp_path);
void WatchTempFiles(TempFileWatcher watcher);

// Files written under temporary names that take their real names together, once every one of
// them was written whole. Those not committed are removed with the object.
class StagedFiles {
 public:
  StagedFiles() = default;
  ~StagedFiles() { Discard(); }
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  // Makes the temporary file for `final_path` in its folder (CreateTempFileIn) and keeps it:
  // the descriptor, or -1 with errno set.
  int Create(const std::string& final_path);
  // Keeps a temporary file made elsewhere (in the folder of `final_path`).
  void Add(std::string temp_path, std::string final_path);

  // Gives every file its real name, replacing a file or a link that stands there (never what a
  // link points to), durably as RenameDurably does. Every name is looked at and every file
  // flushed before the first name is taken: when a folder (one that was there, or one made for
  // another of these files, as for an "a" and an "a/b"), a FIFO, a socket or a device stands at
  // one (MayReplaceByRename) or a file cannot be
  // flushed, no name is taken, the temporary files are removed and the answer is false. False
  // also when a rename fails: the files renamed before it keep their new names (a rename
  // cannot be undone without losing the file it replaced), and those not yet renamed are
  // removed.
  bool Commit();
  // Removes the temporary files not yet committed.
  void Discard();

 private:
  struct File {
    std::string temp_path;
    std::string final_path;
  };
  std::vector<File> files_;
};

}  // namespace duvo3
