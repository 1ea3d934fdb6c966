#include "services/renderer/text_file.h"

#include <utility>

#include "lib/base/files.h"
#include "lib/base/text.h"

namespace duvo3 {

TextFile::TextFile(std::string name) : name_(std::move(name)) {}

bool TextFile::Assign(const std::string& path) {
  if (path != path_) file_.reset();
  path_ = path;
  mode_ = Mode::kNone;
  return FileExists(path_);
}

bool TextFile::Reset() { return OpenExisting("r", Mode::kReading); }

bool TextFile::Rewrite() {
  Open("wb", Mode::kWriting);
  return file_ != nullptr;
}

bool TextFile::Append() { return OpenExisting("ab", Mode::kWriting); }

bool TextFile::Close() {
  const bool writing = mode_ == Mode::kWriting;
  mode_ = Mode::kNone;
  // The last bytes of a write may reach the disk only now, and fail there; a write that failed
  // before fails the close too, so that a script that checks only the close learns of it. A
  // read that failed is no failure of the close.
  std::FILE* file = file_.release();
  if (file == nullptr) return true;
  const bool write_failed = writing && std::ferror(file) != 0;
  return (std::fclose(file) == 0 || !writing) && !write_failed;
}

bool TextFile::OpenExisting(const char* openMode, Mode mode) {
  mode_ = Mode::kNone;
  if (!FileExists(path_)) return false;
  Open(openMode, mode);
  return true;
}

void TextFile::Open(const char* openMode, Mode mode) {
  file_.reset();
  // Only a regular file: the open of a FIFO would wait for its other end for ever, and a
  // folder opens for reading but its reads fail without ever reaching an end.
  file_.reset(OpenRegularStream(DiskPath(path_), openMode));
  mode_ = mode;
}

std::string TextFile::ReadLine() {
  std::string line;
  int c = 0;
  while ((c = std::getc(file_.get())) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  // Only a carriage return that a line feed follows is part of the line end; one elsewhere
  // stays in the text.
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string TextFile::Readln(bool raw) {
  if (mode_ != Mode::kReading || eof()) return {};
  std::string line = ReadLine();
  return raw ? line : NormalizeUtf8(line);
}

bool TextFile::Write(const std::string& text, bool raw) {
  if (mode_ != Mode::kWriting || !file_) return false;
  const std::string bytes = raw ? text : NormalizeUtf8(text);
  // A full disk shows in the count written or in the flush.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) == bytes.size();
  return std::fflush(file_.get()) == 0 && written;
}

bool TextFile::Seekln(int lines) {
  if (mode_ == Mode::kNone || !file_) return false;
  for (int i = 0; i < lines && !eof(); ++i) ReadLine();
  return true;
}

// A stream whose reads fail (a device, a file gone bad) never reaches its end either; its
// failure ends it for the script.
bool TextFile::eof() const { return !file_ || std::feof(file_.get()) || std::ferror(file_.get()); }

}  // namespace duvo3
