// The callback the library asks while it writes an archive.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "lib/archive/com_ptr.h"
#include "lib/archive/progress_relay.h"
#include "lib/archive/seven_zip_interfaces.h"
#include "lib/archive/seven_zip_library.h"

namespace duvo3 {

// One file or folder to be compressed.
struct ArchiveDirItem {
  std::uint64_t size = 0;
  sz::FileTime creation_time{};
  sz::FileTime access_time{};
  sz::FileTime write_time{};
  std::wstring Name;       // path inside the archive, parts separated by "/"
  std::string FullPath;    // path on disk
  std::uint32_t attributes = 0;
};

// Describes the items, opens their files and reports progress. A source file that cannot be
// opened is left out and recorded; the archive is written without it.
class ArchiveUpdateCallback final : public sz::IArchiveUpdateCallback2, public sz::ICryptoGetTextPassword2 {
 public:
  // `items` is borrowed and must outlive the update; `relay` may be null.
  ArchiveUpdateCallback(const sz::SevenZipLibrary& library, const std::vector<ArchiveDirItem>& items,
                        ProgressRelay* relay)
      : library_(library), items_(items), relay_(relay) {}

  void SetPassword(const std::wstring& password) {
    password_ = password;
    password_defined_ = true;
  }
  std::vector<std::string> failed_files() const;
  std::vector<int> failed_codes() const;

  sz::HResult QueryInterface(const sz::Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  sz::HResult SetTotal(std::uint64_t total) override;
  sz::HResult SetCompleted(const std::uint64_t* completed) override;
  sz::HResult GetUpdateItemInfo(std::uint32_t index, std::int32_t* new_data, std::int32_t* new_props,
                                std::uint32_t* index_in_archive) override;
  sz::HResult GetProperty(std::uint32_t index, sz::PropId prop, sz::PropVariant* value) override;
  sz::HResult GetStream(std::uint32_t index, sz::ISequentialInStream** stream) override;
  sz::HResult SetOperationResult(std::int32_t result) override;
  sz::HResult GetVolumeSize(std::uint32_t index, std::uint64_t* size) override;
  sz::HResult GetVolumeStream(std::uint32_t index, sz::ISequentialOutStream** stream) override;
  sz::HResult CryptoGetTextPassword2(std::int32_t* password_defined, sz::Bstr* password) override;

 private:
  ~ArchiveUpdateCallback() = default;

  sz::RefCount refs_;
  const sz::SevenZipLibrary& library_;
  const std::vector<ArchiveDirItem>& items_;
  ProgressRelay* relay_;
  bool password_defined_ = false;
  std::wstring password_;

  mutable std::mutex mutex_;
  std::uint64_t total_ = 0;
  std::string current_name_;  // UTF-8
  std::vector<std::string> failed_files_;
  std::vector<int> failed_codes_;

  // Never filled: the archive is always written as one file.
  std::vector<std::uint64_t> volume_sizes_;
  std::string volume_name_;
  std::string volume_extension_;
};

}  // namespace duvo3
