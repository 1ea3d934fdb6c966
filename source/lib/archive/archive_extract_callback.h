// The callback the library asks while it extracts items.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "lib/archive/com_ptr.h"
#include "lib/archive/file_streams.h"
#include "lib/archive/progress_relay.h"
#include "lib/archive/seven_zip_interfaces.h"
#include "lib/archive/seven_zip_library.h"
#include "lib/base/staged_files.h"

namespace duvo3 {

// Creates the output folders and files of the items, gives them their times and attributes,
// answers the password question and reports progress. An item whose path would leave the output
// folder (absolute, "..", or through a symbolic link) is refused: the extraction stops there and
// fails, and the item is listed in refused_items().
//
// Each file is written under a temporary name in its folder and takes its own name only when the
// whole extraction went well (CommitWritten), so that a failed extraction leaves a file that
// stood there before as it was (a rename that fails while the names are taken leaves the files
// renamed before it in place). An item that does not come out whole (damaged data, a wrong
// password, a method the library lacks) stops the extraction.
class ArchiveExtractCallback final : public sz::IArchiveExtractCallback, public sz::ICryptoGetTextPassword {
 public:
  // `relay` may be null (no progress function); it must outlive the extraction.
  ArchiveExtractCallback(const sz::SevenZipLibrary& library, ProgressRelay* relay)
      : library_(library), relay_(relay) {}

  // Keeps the archive and the output folder (a "/" is appended when missing).
  void Init(sz::IInArchive* archive, const std::string& output_folder);
  void SetPassword(const std::wstring& password) {
    password_ = password;
    password_defined_ = true;
  }
  std::vector<std::string> refused_items() const;
  // An encrypted item failed to come out whole under the password given.
  bool wrong_password() const;
  // An item that is not encrypted failed to come out whole (damaged, or of a method the library
  // lacks).
  bool damaged() const;
  // Gives every file written its own name, replacing what stood there (StagedFiles::Commit).
  // False when one cannot take it (a folder stands at its name, one of this extraction's own
  // for an "a" that comes with an "a/b"): no name is taken then, and the files written are
  // removed. A rename that fails after others were done keeps those; the rest are removed.
  bool CommitWritten();
  // Deletes the files this extraction wrote and the folders it made, when they are empty.
  void RemoveWritten();

  sz::HResult QueryInterface(const sz::Guid& iid, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  sz::HResult SetTotal(std::uint64_t total) override;
  sz::HResult SetCompleted(const std::uint64_t* completed) override;
  sz::HResult GetStream(std::uint32_t index, sz::ISequentialOutStream** out, std::int32_t ask_mode) override;
  sz::HResult PrepareOperation(std::int32_t ask_mode) override;
  sz::HResult SetOperationResult(std::int32_t result) override;
  sz::HResult CryptoGetTextPassword(sz::Bstr* password) override;

 private:
  ~ArchiveExtractCallback() = default;

  sz::HResult OpenItem(std::uint32_t index, sz::ISequentialOutStream** out, std::int32_t ask_mode);
  sz::HResult FinishItem();
  sz::HResult ReadProperty(std::uint32_t index, sz::PropId prop, sz::PropVariant& value);
  // A property that is either missing (left empty) or of one of `kinds`; kFail otherwise.
  // Only for kinds that hold no allocated data.
  sz::HResult ReadOptionalProperty(std::uint32_t index, sz::PropId prop, std::initializer_list<sz::VarType> kinds,
                                   sz::PropVariant& value);
  void Refuse(const std::string& item_path);

  sz::RefCount refs_;
  const sz::SevenZipLibrary& library_;
  ProgressRelay* relay_;
  sz::ComPtr<sz::IInArchive> archive_;
  std::string output_folder_;

  // The current item. The library may call from several of its threads, one call at a time
  // per item; the lock keeps the progress path coherent with GetStream.
  mutable std::mutex mutex_;
  std::string item_path_;
  std::string disk_path_;
  bool mtime_defined_ = false;
  sz::FileTime mtime_{};
  bool attributes_defined_ = false;
  std::uint32_t attributes_ = 0;
  bool is_dir_ = false;
  bool encrypted_ = false;
  bool extracting_ = false;
  sz::ComPtr<sz::OutFileStream> stream_;

  std::uint64_t total_ = 0;
  std::uint64_t last_reported_ = 0;
  bool password_defined_ = false;
  std::wstring password_;
  std::vector<std::string> refused_;
  bool wrong_password_ = false;
  bool damaged_ = false;
  // The files written under temporary names, each with the name it is to take.
  StagedFiles written_files_;
  std::vector<std::string> made_folders_;
};

}  // namespace duvo3
