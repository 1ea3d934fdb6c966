// File streams handed to the archive library.
#pragma once

#include <string>

#include "lib/archive/com_ptr.h"
#include "lib/archive/seven_zip_interfaces.h"

namespace duvo3::sz {

// A file opened for reading.
class InFileStream final : public IInStream, public IStreamGetSize {
 public:
  InFileStream() = default;
  ~InFileStream();
  // False (with errno set) when the file cannot be opened; only regular files are opened.
  bool Open(const std::string& path);
  // Reads up to `size` bytes from the file's start into `into`, leaving the position where it
  // was; the count read.
  std::size_t ReadHead(std::uint8_t* into, std::size_t size);

  HResult QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HResult Read(void* data, std::uint32_t size, std::uint32_t* processed) override;
  HResult Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) override;
  HResult GetSize(std::uint64_t* size) override;

 private:
  RefCount refs_;
  int fd_ = -1;
};

// A file opened for writing.
class OutFileStream final : public IOutStream {
 public:
  OutFileStream() = default;
  ~OutFileStream();
  // Creates a new file; fails (false, errno set) when anything already stands at the path.
  bool CreateNew(const std::string& path);
  // Takes over a descriptor opened for writing.
  void Attach(int fd);
  int fd() const { return fd_; }
  // Closes the file; 0 or the errno of the failed close.
  int Close();

  HResult QueryInterface(const Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HResult Write(const void* data, std::uint32_t size, std::uint32_t* processed) override;
  HResult Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* new_position) override;
  HResult SetSize(std::uint64_t size) override;

 private:
  RefCount refs_;
  int fd_ = -1;
};

}  // namespace duvo3::sz
