/*
 * Handles the library's calls while it writes an archive from items_. The library reads each
 * item's properties by index through GetProperty, then asks GetStream for its data. GetStream also
 * sets the name that SetCompleted sends to the relay. A source file that cannot be opened is
 * recorded in failed_files_ and failed_codes_, one entry each at the same position, and skipped.
 * Both lists and the progress fields are shared under mutex_.
 */
#include "lib/archive/archive_update_callback.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lib/archive/file_streams.h"
#include "lib/archive/file_time.h"
#include "lib/archive/wide_text.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

// Returned as copies under the lock, because GetStream appends to them.
std::vector<std::string> ArchiveUpdateCallback::failed_files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_files_;
}

std::vector<int> ArchiveUpdateCallback::failed_codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_codes_;
}

sz::HResult ArchiveUpdateCallback::QueryInterface(const sz::Guid& iid, void** out) {
  return sz::InterfaceTable<ArchiveUpdateCallback,
                            sz::Answers<sz::IArchiveUpdateCallback2, sz::kIidArchiveUpdateCallback2>,
                            sz::Answers<sz::IArchiveUpdateCallback, sz::kIidArchiveUpdateCallback>,
                            sz::Answers<sz::IProgress, sz::kIidProgress>,
                            sz::Answers<sz::ICryptoGetTextPassword2, sz::kIidCryptoGetTextPassword2>>::Query(this, iid,
                                                                                                               out);
}

std::uint32_t ArchiveUpdateCallback::AddRef() { return refs_.Increment(); }

std::uint32_t ArchiveUpdateCallback::Release() {
  std::uint32_t left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

sz::HResult ArchiveUpdateCallback::SetTotal(std::uint64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ = total;
  return sz::kOk;
}

// Never fails, so a progress problem cannot stop the archive. Copies are made under the lock and
// posted outside it.
sz::HResult ArchiveUpdateCallback::SetCompleted(const std::uint64_t* completed) {
  if (!relay_ || !relay_->active() || !completed) return sz::kOk;
  try {
    std::string name;
    std::uint64_t total;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      name = current_name_;
      total = total_;
    }
    relay_->Post(name, total, *completed);
  } catch (...) {
    // The archive goes on without this step's progress.
    LogCallbackFailure("SetCompleted", CurrentExceptionText());
  }
  return sz::kOk;
}

sz::HResult ArchiveUpdateCallback::GetUpdateItemInfo(std::uint32_t, std::int32_t* new_data, std::int32_t* new_props,
                                                     std::uint32_t* index_in_archive) {
  // Every item is new: nothing is taken over from an existing archive.
  if (new_data) *new_data = 1;
  if (new_props) *new_props = 1;
  // The all-ones value, which points at no item of an existing archive.
  if (index_in_archive) *index_in_archive = static_cast<std::uint32_t>(-1);
  return sz::kOk;
}

sz::HResult ArchiveUpdateCallback::GetProperty(std::uint32_t index, sz::PropId prop, sz::PropVariant* value) {
  if (!value) return sz::kInvalidArg;
  // Zeroed first, so a property with no case below is returned as kOk with nothing set.
  std::memset(value, 0, sizeof *value);
  // Answered before the index check, so any index, even one past items_, gets false.
  if (prop == sz::kpidIsAnti) {
    value->vt = sz::kVtBool;
    value->boolVal = sz::kVariantFalse;
    return sz::kOk;
  }
  if (index >= items_.size()) return sz::kInvalidArg;
  const ArchiveDirItem& item = items_[index];
  switch (prop) {
    case sz::kpidPath:
      // The name goes out in its wide form; a failed allocation leaves vt unset and reports out of
      // memory.
      value->bstrVal = library_.AllocString(item.Name);
      if (!value->bstrVal) return sz::kOutOfMemory;
      value->vt = sz::kVtBstr;
      break;
    case sz::kpidIsDir:
      value->vt = sz::kVtBool;
      // Folder-ness comes only from the directory bit of the item's attributes.
      value->boolVal = (item.attributes & kAttributeDirectory) ? sz::kVariantTrue : sz::kVariantFalse;
      break;
    case sz::kpidSize:
      value->vt = sz::kVtUi8;
      value->uhVal = item.size;
      break;
    case sz::kpidAttrib:
      value->vt = sz::kVtUi4;
      value->ulVal = item.attributes;
      break;
    case sz::kpidCTime:
      value->vt = sz::kVtFileTime;
      value->filetime = item.creation_time;
      break;
    case sz::kpidATime:
      value->vt = sz::kVtFileTime;
      value->filetime = item.access_time;
      break;
    case sz::kpidMTime:
      value->vt = sz::kVtFileTime;
      value->filetime = item.write_time;
      break;
    default:
      break;  // no value
  }
  return sz::kOk;
}

sz::HResult ArchiveUpdateCallback::GetStream(std::uint32_t index, sz::ISequentialInStream** stream) {
  try {
    if (!stream) return sz::kInvalidArg;
    *stream = nullptr;
    if (index >= items_.size()) return sz::kInvalidArg;
    const ArchiveDirItem& item = items_[index];
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set before the folder check, so progress also names folders while they are handled.
      current_name_ = LibraryWideToUtf8(item.Name);
    }
    // A folder gets kOk with a null stream: it has no data to read.
    if (item.attributes & kAttributeDirectory) return sz::kOk;

    sz::ComPtr<sz::InFileStream> file(new sz::InFileStream());
    if (!file->Open(item.FullPath)) {
      // errno is saved before taking the lock, so nothing in between can change it.
      int error = errno;
      std::lock_guard<std::mutex> lock(mutex_);
      failed_codes_.push_back(error);
      failed_files_.push_back(item.FullPath);
      return sz::kFalse;  // the library leaves the file out and goes on
    }
    *stream = file.get();
    // The ComPtr's reference ends with this call; this extra one is handed to the library.
    file->AddRef();  // the library's reference
    return sz::kOk;
  } catch (...) {
    return sz::kFail;
  }
}

sz::HResult ArchiveUpdateCallback::SetOperationResult(std::int32_t) { return sz::kOk; }

sz::HResult ArchiveUpdateCallback::GetVolumeSize(std::uint32_t index, std::uint64_t* size) {
  if (volume_sizes_.empty()) return sz::kFalse;
  if (size) *size = index < volume_sizes_.size() ? volume_sizes_[index] : volume_sizes_.back();
  return sz::kOk;
}

sz::HResult ArchiveUpdateCallback::GetVolumeStream(std::uint32_t index, sz::ISequentialOutStream** stream) {
  try {
    if (!stream) return sz::kInvalidArg;
    *stream = nullptr;
    char number[16];
    std::snprintf(number, sizeof number, "%02u", index + 1);
    sz::ComPtr<sz::OutFileStream> file(new sz::OutFileStream());
    if (!file->CreateNew(volume_name_ + "." + number + volume_extension_)) return sz::HResultFromErrno(errno);
    *stream = file.get();
    file->AddRef();
    return sz::kOk;
  } catch (...) {
    return sz::kFail;
  }
}

// Both output pointers are required. The flag is 1 or 0, the string is allocated whether or not a
// password was set, and a failed allocation returns out of memory.
sz::HResult ArchiveUpdateCallback::CryptoGetTextPassword2(std::int32_t* password_defined, sz::Bstr* password) {
  if (!password_defined || !password) return sz::kInvalidArg;
  *password_defined = password_defined_ ? 1 : 0;
  *password = library_.AllocString(password_);
  return *password ? sz::kOk : sz::kOutOfMemory;
}

}  // namespace duvo3
