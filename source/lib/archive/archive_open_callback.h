// The callback the library asks while it opens an archive.
#pragma once

#include <string>

#include "lib/archive/com_ptr.h"
#include "lib/archive/seven_zip_interfaces.h"
#include "lib/archive/seven_zip_library.h"

namespace duvo3 {

// Answers the password question of archives with encrypted headers; without a password it
// aborts the opening. Progress of the opening is not reported.
class ArchiveOpenCallback final : public sz::IArchiveOpenCallback, public sz::ICryptoGetTextPassword {
 public:
  explicit ArchiveOpenCallback(const sz::SevenZipLibrary& library) : library_(library) {}

  void SetPassword(const std::wstring& password) {
    password_ = password;
    password_defined_ = true;
  }

  sz::HResult QueryInterface(const sz::Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  sz::HResult SetTotal(const std::uint64_t* files, const std::uint64_t* bytes) override;
  sz::HResult SetCompleted(const std::uint64_t* files, const std::uint64_t* bytes) override;
  sz::HResult CryptoGetTextPassword(sz::Bstr* password) override;

 private:
  ~ArchiveOpenCallback() = default;

  sz::RefCount refs_;
  const sz::SevenZipLibrary& library_;
  bool password_defined_ = false;
  std::wstring password_;
};

}  // namespace duvo3
