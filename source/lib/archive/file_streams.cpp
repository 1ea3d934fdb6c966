/*
 * Streams over a POSIX descriptor that the archive library reads archives from and writes them to.
 * Each stream counts its references in a RefCount, deletes itself when Release brings the count to
 * zero, and answers QueryInterface through an InterfaceTable. Both use SeekFile for the library's
 * seek origins. InFileStream reads only after Open succeeded, and its ReadHead looks at the file's
 * start without moving the position that Read and Seek use. OutFileStream writes to the descriptor
 * that CreateNew or Attach gave it; once Close has run, Write, Seek and SetSize answer kFail.
 */
#include "lib/archive/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/base/files.h"

namespace duvo3::sz {
namespace {

// Origins 0, 1 and 2 become SEEK_SET, SEEK_CUR and SEEK_END; any other origin is kInvalidArg and
// leaves the position alone. For example, offset -4 with origin 2 on a 10-byte file gives 6.
HResult SeekFile(int fd, std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) {
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return kInvalidArg;
  }
  off_t position = lseek(fd, static_cast<off_t>(offset), whence);
  if (position < 0) return HResultFromErrno(errno);
  if (new_position) *new_position = static_cast<std::uint64_t>(position);
  return kOk;
}

}  // namespace

// ---- InFileStream ----

InFileStream::~InFileStream() {
  if (fd_ >= 0) close(fd_);
}

bool InFileStream::Open(const std::string& path) {
  // Only a regular file: the open of a FIFO would wait for its other end for ever.
  fd_ = OpenRegularFile(path, O_RDONLY);
  return fd_ >= 0;
}

std::size_t InFileStream::ReadHead(std::uint8_t* into, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    // pread at offset `filled` counts from the file's start and leaves the descriptor's position
    // unchanged. A short read goes on where it stopped; end of file, or an error other than EINTR,
    // ends the loop with the count filled so far.
    const ssize_t got = pread(fd_, into + filled, size - filled, static_cast<off_t>(filled));
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return filled;
}

HResult InFileStream::QueryInterface(const Guid& iid, void** out) {
  return InterfaceTable<InFileStream, Answers<IInStream, kIidInStream>,
                        Answers<ISequentialInStream, kIidSequentialInStream>,
                        Answers<IStreamGetSize, kIidStreamGetSize>>::Query(this, iid, out);
}

std::uint32_t InFileStream::AddRef() { return refs_.Increment(); }

std::uint32_t InFileStream::Release() {
  std::uint32_t left = refs_.Decrement();
  // `left` is kept in a local because members must not be read after delete.
  if (left == 0) delete this;
  return left;
}

HResult InFileStream::Read(void* data, std::uint32_t size, std::uint32_t* processed) {
  if (processed) *processed = 0;
  if (size == 0) return kOk;
  ssize_t count;
  do {
    // Only EINTR is retried. A short count is passed on as it is, and 0 means end of file.
    count = read(fd_, data, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return HResultFromErrno(errno);
  if (processed) *processed = static_cast<std::uint32_t>(count);
  return kOk;
}

HResult InFileStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) {
  return SeekFile(fd_, offset, origin, new_position);
}

HResult InFileStream::GetSize(std::uint64_t* size) {
  struct stat info;
  if (fstat(fd_, &info) != 0) return HResultFromErrno(errno);
  if (size) *size = static_cast<std::uint64_t>(info.st_size);
  return kOk;
}

// ---- OutFileStream ----

OutFileStream::~OutFileStream() { Close(); }

bool OutFileStream::CreateNew(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

void OutFileStream::Attach(int fd) { fd_ = fd; }

int OutFileStream::Close() {
  if (fd_ < 0) return 0;
  // fd_ becomes -1 even when close fails, so a later Close, such as the destructor's, returns 0
  // and never closes the descriptor a second time.
  int result = close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return result;
}

HResult OutFileStream::QueryInterface(const Guid& iid, void** out) {
  return InterfaceTable<OutFileStream, Answers<IOutStream, kIidOutStream>,
                        Answers<ISequentialOutStream, kIidSequentialOutStream>>::Query(this, iid, out);
}

std::uint32_t OutFileStream::AddRef() { return refs_.Increment(); }

std::uint32_t OutFileStream::Release() {
  std::uint32_t left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

HResult OutFileStream::Write(const void* data, std::uint32_t size, std::uint32_t* processed) {
  if (processed) *processed = 0;
  if (fd_ < 0) return kFail;
  const char* bytes = static_cast<const char*>(data);
  std::uint32_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop continues until all `size` bytes are out.
    // On an error, `processed` reports the bytes already written.
    ssize_t count = write(fd_, bytes + done, size - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      if (processed) *processed = done;
      return HResultFromErrno(errno);
    }
    done += static_cast<std::uint32_t>(count);
  }
  if (processed) *processed = done;
  return kOk;
}

HResult OutFileStream::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) {
  if (fd_ < 0) return kFail;
  return SeekFile(fd_, offset, origin, new_position);
}

HResult OutFileStream::SetSize(std::uint64_t size) {
  if (fd_ < 0) return kFail;
  // ftruncate shortens the file or extends it with zeros.
  if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return HResultFromErrno(errno);
  return kOk;
}

}  // namespace duvo3::sz
