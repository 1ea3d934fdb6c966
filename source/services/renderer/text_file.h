// A text file that a page's script reads and writes line by line through a named object: a
// path is assigned first, then the file is opened for reading (Reset), created or emptied for
// writing (Rewrite) or opened for appending (Append), read or written, and closed.
//
// Lines read end at a line feed; a carriage return just before it belongs to the line end, as
// files written on Windows in text mode have them. Writing adds nothing to the text. Texts
// are UTF-8 on both sides; a call without `raw` passes them through the narrow code page.
//
// No operation throws, and failed opening, reading or writing shows only in the results: a write,
// a rewrite or a close that did not reach the disk answers false. A
// text file is used only on the thread that made it (the render process's main thread).
#pragma once

#include <string>

#include "lib/base/files.h"

namespace duvo3 {

class TextFile {
 public:
  explicit TextFile(std::string name);
  ~TextFile() = default;  // closes an open file
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

  // Sets the path; another path closes the open file, and every assign stops reading and
  // writing until the next Reset, Rewrite or Append. True when the path names an existing file
  // or folder (either separator is accepted).
  bool Assign(const std::string& path);
  // Opens the path for reading. False, with nothing opened, for an empty or missing path;
  // true otherwise, also when it could not be opened (only a regular file is: a FIFO, a
  // device or a folder is never opened).
  bool Reset();
  // Creates or empties the path and opens it for writing. False when it could not be opened.
  bool Rewrite();
  // Opens the path for writing at its end. False, with nothing opened, for an empty or missing
  // path (nothing is created); true otherwise.
  bool Append();
  // Closes the file. False when the close failed (the last written bytes did not reach the file).
  bool Close();

  // The next line without its line end; "" when not reading or at the end.
  std::string Readln(bool raw);
  // Writes the text as it is and flushes it; false when not writing or when not all of it
  // reached the file (a full disk).
  bool Write(const std::string& text, bool raw);
  // Skips up to `lines` lines forward, stopping at the end; false when nothing is open.
  bool Seekln(int lines);

  // True when no file is open or when reading met the end of the file (or a failure, after
  // which nothing more comes).
  bool eof() const;

 private:
  enum class Mode { kNone, kReading, kWriting };

  // Opens the path in `openMode` after closing the open file; only a regular file is opened.
  void Open(const char* openMode, Mode mode);
  // The same for a path that exists; false, with nothing open, for any other.
  bool OpenExisting(const char* openMode, Mode mode);
  // The next line of the open file without its line end.
  std::string ReadLine();

  std::string name_;
  std::string path_;
  StdioFile file_;
  Mode mode_ = Mode::kNone;
};

}  // namespace duvo3
