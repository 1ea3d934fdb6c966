/*
 * Handles the library's calls while it extracts items, turning each item into a staged file or a
 * folder under the output folder. Init must run first, since every property read goes through
 * archive_. For each item, GetStream reads the path and properties and, when extracting, makes
 * folders and a file under a temporary name whose stream goes to the library. SetOperationResult
 * then finishes the item (time, mode, close) and records a wrong password or damage. The caller
 * ends with CommitWritten or RemoveWritten. Every per-item field is shared with the progress path
 * under mutex_.
 */
#include "lib/archive/archive_extract_callback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "lib/archive/archive_texts.h"
#include "lib/archive/file_time.h"
#include "lib/archive/item_path.h"
#include "lib/archive/wide_text.h"

namespace duvo3 {

void ArchiveExtractCallback::Init(sz::IInArchive* archive, const std::string& output_folder) {
  archive_ = sz::ComPtr<sz::IInArchive>(archive);
  output_folder_ = output_folder;
  // A folder already ending in "/" or "\\" is kept as given, so "out" becomes "out/" and "out\\"
  // stays "out\\".
  if (output_folder_.empty() || (output_folder_.back() != '/' && output_folder_.back() != '\\')) {
    output_folder_ += '/';
  }
}

// Returned as a copy under the lock, because Refuse appends to the list from inside GetStream.
std::vector<std::string> ArchiveExtractCallback::refused_items() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_;
}

sz::HResult ArchiveExtractCallback::QueryInterface(const sz::Guid& iid, void** out) {
  return sz::InterfaceTable<ArchiveExtractCallback,
                            sz::Answers<sz::IArchiveExtractCallback, sz::kIidArchiveExtractCallback>,
                            sz::Answers<sz::IProgress, sz::kIidProgress>,
                            sz::Answers<sz::ICryptoGetTextPassword, sz::kIidCryptoGetTextPassword>>::Query(this, iid,
                                                                                                             out);
}

std::uint32_t ArchiveExtractCallback::AddRef() { return refs_.Increment(); }

// The destructor is private, so reaching zero here is the only way the object is freed; nothing
// may touch it after that.
std::uint32_t ArchiveExtractCallback::Release() {
  std::uint32_t left = refs_.Decrement();
  if (left == 0) delete this;
  return left;
}

sz::HResult ArchiveExtractCallback::SetTotal(std::uint64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  total_ = total;
  return sz::kOk;
}

// Does nothing without an active relay or a value. Repeated values are dropped, so reports of 100,
// 100 and 250 post twice. Post runs outside the lock on copies of the path and total.
sz::HResult ArchiveExtractCallback::SetCompleted(const std::uint64_t* completed) {
  if (!relay_ || !relay_->active() || !completed) return sz::kOk;
  std::string item;
  std::uint64_t total;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // last_reported_ starts at 0, so a first report of 0 is not posted.
    if (*completed == last_reported_) return sz::kOk;
    last_reported_ = *completed;
    item = item_path_;
    total = total_;
  }
  relay_->Post(item, total, *completed);
  return sz::kOk;
}

sz::HResult ArchiveExtractCallback::ReadProperty(std::uint32_t index, sz::PropId prop, sz::PropVariant& value) {
  // The variant starts all-zero, so a failing or missing property leaves nothing of an earlier
  // read in it.
  std::memset(&value, 0, sizeof value);
  return archive_->GetProperty(index, prop, &value);
}

sz::HResult ArchiveExtractCallback::ReadOptionalProperty(std::uint32_t index, sz::PropId prop,
                                                         std::initializer_list<sz::VarType> kinds,
                                                         sz::PropVariant& value) {
  sz::HResult hr = ReadProperty(index, prop, value);
  if (hr != sz::kOk) return hr;
  if (value.vt == sz::kVtEmpty) return sz::kOk;
  for (sz::VarType kind : kinds) {
    if (value.vt == kind) return sz::kOk;
  }
  // A mismatched kind is cleared before the failure, so the caller never has to free it.
  library_.ClearVariant(&value);
  return sz::kFail;
}

// Called only from OpenItem, so the caller already holds mutex_.
void ArchiveExtractCallback::Refuse(const std::string& item_path) { refused_.push_back(item_path); }

sz::HResult ArchiveExtractCallback::GetStream(std::uint32_t index, sz::ISequentialOutStream** out,
                                              std::int32_t ask_mode) {
  // Any exception becomes kFail, so none crosses back into the library.
  try {
    if (!out) return sz::kInvalidArg;
    *out = nullptr;
    // Held through the whole of OpenItem, so SetCompleted never copies a half-updated item path.
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenItem(index, out, ask_mode);
  } catch (...) {
    return sz::kFail;
  }
}

sz::HResult ArchiveExtractCallback::OpenItem(std::uint32_t index, sz::ISequentialOutStream** out,
                                             std::int32_t ask_mode) {
  // Drops any stream still kept from the previous item before the fields are overwritten.
  stream_.Reset();

  sz::PropVariant value;
  sz::HResult hr = ReadProperty(index, sz::kpidPath, value);
  if (hr != sz::kOk) return hr;
  // A null string becomes an empty path, an empty variant becomes kArchiveNoPathItemName, and any
  // other kind fails the item.
  if (value.vt == sz::kVtBstr) {
    item_path_ = LibraryWideToUtf8(value.bstrVal ? std::wstring(value.bstrVal) : std::wstring());
  } else if (value.vt == sz::kVtEmpty) {
    item_path_ = kArchiveNoPathItemName;
  } else {
    library_.ClearVariant(&value);
    return sz::kFail;
  }
  library_.ClearVariant(&value);

  // Read for every ask mode: the library may hand over an item it cannot decode only to test it.
  hr = ReadOptionalProperty(index, sz::kpidEncrypted, {sz::kVtBool}, value);
  if (hr != sz::kOk) return hr;
  encrypted_ = value.vt == sz::kVtBool && value.boolVal != sz::kVariantFalse;

  // Testing or skipping gets kOk with no stream. The fields below then keep the previous item's
  // values, which FinishItem uses only when PrepareOperation saw the extract mode.
  if (ask_mode != sz::kAskExtract) return sz::kOk;

  hr = ReadOptionalProperty(index, sz::kpidAttrib, {sz::kVtUi4}, value);
  if (hr != sz::kOk) return hr;
  attributes_defined_ = value.vt == sz::kVtUi4;
  attributes_ = attributes_defined_ ? value.ulVal : 0;

  hr = ReadOptionalProperty(index, sz::kpidIsDir, {sz::kVtBool}, value);
  if (hr != sz::kOk) return hr;
  is_dir_ = value.vt == sz::kVtBool && value.boolVal != sz::kVariantFalse;

  hr = ReadOptionalProperty(index, sz::kpidMTime, {sz::kVtFileTime}, value);
  if (hr != sz::kOk) return hr;
  mtime_defined_ = value.vt == sz::kVtFileTime;
  mtime_ = mtime_defined_ ? value.filetime : sz::FileTime{};

  // The size is not used, but a size of another kind means the item is not what we think.
  hr = ReadOptionalProperty(index, sz::kpidSize, {sz::kVtUi1, sz::kVtUi2, sz::kVtUi4, sz::kVtUi8}, value);
  if (hr != sz::kOk) return hr;

  // SplitItemPath gives nothing for a path that would leave the output folder. The item is then
  // listed and kAbort stops the whole extraction.
  std::optional<std::vector<std::string>> parts = SplitItemPath(item_path_);
  if (!parts) {
    Refuse(item_path_);
    return sz::kAbort;
  }
  disk_path_ = JoinItemPath(output_folder_, *parts);

  // A folder item makes every part as a folder and hands the library no stream.
  if (is_dir_) {
    if (MakeItemFolders(output_folder_, *parts, parts->size(), &made_folders_) == PlaceResult::kRefused) {
      Refuse(item_path_);
      return sz::kAbort;
    }
    return sz::kOk;
  }

  // For a file only the parent folders are made; "a/b/c.txt" gives parts {a, b, c.txt} and makes
  // "a" and "a/b". An empty part list skips folder making and passes kFailed on to CreateItemFile.
  PlaceResult placed =
      parts->empty() ? PlaceResult::kFailed : MakeItemFolders(output_folder_, *parts, parts->size() - 1, &made_folders_);
  if (placed == PlaceResult::kRefused) {
    Refuse(item_path_);
    return sz::kAbort;
  }
  std::string temp_path;
  // A failed create aborts without listing the item as refused.
  int fd = CreateItemFile(output_folder_, *parts, placed, temp_path);
  if (fd < 0) return sz::kAbort;
  // Recorded so that CommitWritten renames temp_path to disk_path_ and RemoveWritten deletes it.
  written_files_.Add(temp_path, disk_path_);

  // stream_ keeps one reference for FinishItem, and the extra AddRef below is the one the library
  // releases.
  sz::ComPtr<sz::OutFileStream> stream(new sz::OutFileStream());
  stream->Attach(fd);
  stream_ = stream;
  *out = stream.get();
  stream->AddRef();  // the library's reference
  return sz::kOk;
}

// FinishItem applies attributes only when this call marked the item as extracted.
sz::HResult ArchiveExtractCallback::PrepareOperation(std::int32_t ask_mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  extracting_ = ask_mode == sz::kAskExtract;
  return sz::kOk;
}

sz::HResult ArchiveExtractCallback::SetOperationResult(std::int32_t result) {
  // An encrypted item that does not come out whole under the given password means the password
  // is wrong; any other item that does not is damaged (or of a method the library lacks), and a
  // package or folder with such a file in it would not be what it says. Either way the
  // extraction stops there and fails. Without a password an encrypted item fails with the
  // library's own result, after it was told to abort.
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    // Finishing runs before the result is judged, so the file is timed, given its mode and closed
    // even when the extraction then aborts.
    sz::HResult finished = FinishItem();
    // Without a password, a failing encrypted item passes both tests and returns FinishItem's
    // result.
    if (result != sz::kOk && encrypted_ && password_defined_) {
      wrong_password_ = true;
      return sz::kAbort;
    }
    if (result != sz::kOk && !encrypted_) {
      damaged_ = true;
      return sz::kAbort;
    }
    return finished;
  } catch (...) {
    return sz::kFail;
  }
}

bool ArchiveExtractCallback::wrong_password() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wrong_password_;
}

bool ArchiveExtractCallback::damaged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return damaged_;
}

bool ArchiveExtractCallback::CommitWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The item's descriptor is released before any staged file is renamed.
  stream_.Reset();
  const bool committed = written_files_.Commit();
  // On failure the folder list is kept, so a later RemoveWritten can still remove the folders this
  // extraction made.
  if (committed) made_folders_.clear();
  return committed;
}

void ArchiveExtractCallback::RemoveWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  stream_.Reset();
  written_files_.Discard();
  // Deepest first; a folder that holds anything not ours stays.
  for (auto folder = made_folders_.rbegin(); folder != made_folders_.rend(); ++folder) rmdir(folder->c_str());
  made_folders_.clear();
}

// A file is handled through its open descriptor. A folder item has no stream and is handled by
// path, and only when its attributes are to be applied.
sz::HResult ArchiveExtractCallback::FinishItem() {
  const bool apply_attributes = extracting_ && attributes_defined_;
  if (stream_) {
    const int fd = stream_->fd();
    if (fd >= 0) {
      if (mtime_defined_) {
        struct timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time as it is, so only the modification time is set.
        times[0].tv_nsec = UTIME_OMIT;
        times[1] = FileTimeToTimespec(mtime_);
        futimens(fd, times);
      }
      // A new file's mode, as the item's attributes change it, now that its content is whole;
      // set through the descriptor, which we know is our own file, not by path.
      const mode_t mode = NewFileMode();
      fchmod(fd, apply_attributes ? ModeFromAttributes(attributes_, false, mode) : mode);
    }
    int error = stream_->Close();
    stream_.Reset();
    // A close error is turned from its errno value into the returned result.
    if (error != 0) return sz::HResultFromErrno(error);
    return sz::kOk;
  }
  if (apply_attributes && is_dir_ && !disk_path_.empty()) {
    struct stat info;
    // lstat, not stat, so a symbolic link standing at the folder's path is not followed and its
    // target's mode stays.
    if (lstat(disk_path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      chmod(disk_path_.c_str(), ModeFromAttributes(attributes_, true, info.st_mode));
    }
  }
  return sz::kOk;
}

sz::HResult ArchiveExtractCallback::CryptoGetTextPassword(sz::Bstr* password) {
  if (!password) return sz::kInvalidArg;
  *password = nullptr;
  // Without a password the library is told to abort rather than given an empty one.
  if (!password_defined_) return sz::kAbort;
  *password = library_.AllocString(password_);
  return *password ? sz::kOk : sz::kOutOfMemory;
}

}  // namespace duvo3
