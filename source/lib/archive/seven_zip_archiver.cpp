#include "lib/archive/seven_zip_archiver.h"

#include <sys/stat.h>

#include <cerrno>

#include "lib/archive/archive_extract_callback.h"
#include "lib/archive/archive_formats.h"
#include "lib/archive/archive_open_callback.h"
#include "lib/archive/archive_texts.h"
#include "lib/archive/file_streams.h"
#include "lib/archive/file_time.h"
#include "lib/archive/wide_text.h"
#include "lib/base/files.h"
#include "lib/base/staged_files.h"

namespace duvo3 {
namespace {

// How much of a file's start the library's quick check of a format is shown.
constexpr std::size_t kArchiveHeadSize = std::size_t{1} << 16;

[[noreturn]] void Fail(const char* text) { throw ArchiveError(text); }

sz::Guid ClassIdOrThrow(const std::string& format) {
  std::optional<sz::Guid> class_id = FormatClsidByName(format);
  if (!class_id) Fail(kArchiveUnsupportedFormatName);
  return *class_id;
}

ArchiveDirItem MakeDirItem(const std::string& name, const std::string& full_path) {
  struct stat info;
  if (stat(full_path.c_str(), &info) != 0) Fail(kArchiveCannotFindFile);
  ArchiveDirItem item;
  item.Name = Utf8ToLibraryWide(name);
  item.FullPath = full_path;
  item.attributes = AttributesFromStat(info);
  item.size = S_ISDIR(info.st_mode) ? 0 : static_cast<std::uint64_t>(info.st_size);
  item.creation_time = TimespecToFileTime(CreationTime(full_path, info));
  item.access_time = TimespecToFileTime(info.st_atim);
  item.write_time = TimespecToFileTime(info.st_mtim);
  return item;
}

}  // namespace

void CollectDirItems(const std::string& source_path, std::vector<ArchiveDirItem>& items) {
  std::string source = source_path;
  for (char& c : source) {
    if (c == '\\') c = '/';
  }
  // "site/" names the folder site, not an item without a name.
  while (source.size() > 1 && source.back() == '/') source.pop_back();
  const std::size_t last_slash = source.rfind('/');
  const std::size_t name_start = last_slash == std::string::npos ? 0 : last_slash + 1;

  items.push_back(MakeDirItem(source.substr(name_start), source));
  if (!(items.back().attributes & kAttributeDirectory)) return;

  std::vector<std::string> paths;
  ListPathsRecursive(source, paths);
  for (const std::string& path : paths) items.push_back(MakeDirItem(path.substr(name_start), path));
}

SevenZipArchiver::SevenZipArchiver(const std::string& library_folder)
    : SevenZipArchiver(sz::SevenZipLibrary::DefaultCandidates(library_folder)) {}

SevenZipArchiver::SevenZipArchiver(const std::vector<std::string>& library_candidates)
    : library_(std::make_unique<sz::SevenZipLibrary>(library_candidates)) {}

SevenZipArchiver::~SevenZipArchiver() = default;

// ---- Compress ----

bool SevenZipArchiver::Compress(const std::string& archive_path, const std::string& format,
                                const std::string& source_path) {
  WriteArchive(archive_path, format, source_path, std::string(), ArchiveProgress());
  return true;
}

bool SevenZipArchiver::Compress(const std::string& archive_path, const std::string& format,
                                const std::string& source_path, const ArchiveProgress& progress) {
  WriteArchive(archive_path, format, source_path, std::string(), progress);
  return true;
}

bool SevenZipArchiver::Compress(const std::string& archive_path, const std::string& format,
                                const std::string& source_path, const std::string& password) {
  WriteArchive(archive_path, format, source_path, password, ArchiveProgress());
  return true;
}

bool SevenZipArchiver::Compress(const std::string& archive_path, const std::string& format,
                                const std::string& source_path, const std::string& password,
                                const ArchiveProgress& progress) {
  WriteArchive(archive_path, format, source_path, password, progress);
  return true;
}

void SevenZipArchiver::WriteArchive(const std::string& archive_path, const std::string& format,
                                    const std::string& source_path, const std::string& password,
                                    const ArchiveProgress& progress) {
  std::vector<ArchiveDirItem> items;
  CollectDirItems(source_path, items);

  const sz::Guid class_id = ClassIdOrThrow(format);
  sz::ComPtr<sz::IOutArchive> archive;
  if (library_->CreateObject(class_id, sz::kIidOutArchive, reinterpret_cast<void**>(archive.Receive())) != sz::kOk ||
      !archive) {
    Fail(kArchiveNoClassObject);
  }

  ProgressRelay relay(progress);
  sz::ComPtr<ArchiveUpdateCallback> callback(new ArchiveUpdateCallback(*library_, items, &relay));
  if (!password.empty()) callback->SetPassword(Utf8ToLibraryWide(password));

  // The new archive is written beside the path and takes its name only when it is whole, so that
  // a failure (a full disk) never costs the archive that stood there. A folder, a FIFO or a
  // device at the path is no archive to replace.
  struct stat standing;
  const bool replacing = stat(archive_path.c_str(), &standing) == 0;
  if (replacing && !S_ISREG(standing.st_mode)) Fail(kArchiveCannotCreateFile);
  const mode_t mode = ModeForReplacing(archive_path);
  StagedFiles staged;
  sz::ComPtr<sz::OutFileStream> file(new sz::OutFileStream());
  const int fd = staged.Create(archive_path);
  if (fd < 0) Fail(kArchiveCannotCreateFile);
  file->Attach(fd);

  sz::HResult result = sz::kFail;
  relay.Run([&] {
    result = archive->UpdateItems(file.get(), static_cast<std::uint32_t>(items.size()), callback.get());
  });
  const bool written = result == sz::kOk && fchmod(fd, mode) == 0 && file->Close() == 0;
  file->Close();
  if (!written) Fail(kArchiveUpdateError);
  // An archive without the source files that could not be read is the answer where no archive
  // stood; it never takes the place of one that did.
  const bool complete = callback->failed_files().empty();
  if ((complete || !replacing) && !staged.Commit()) Fail(kArchiveCannotCreateFile);
  if (!complete) Fail(kArchiveSourceFilesFailed);
}

// ---- Open and extract ----

sz::ComPtr<sz::IInArchive> SevenZipArchiver::OpenArchive(const std::string& archive_path,
                                                         const std::string& password, const std::string& format) {
  sz::ComPtr<sz::InFileStream> file(new sz::InFileStream());
  sz::ComPtr<ArchiveOpenCallback> callback(new ArchiveOpenCallback(*library_));

  const sz::Guid class_id = ClassIdOrThrow(format);
  sz::ComPtr<sz::IInArchive> archive;
  if (library_->CreateObject(class_id, sz::kIidInArchive, reinterpret_cast<void**>(archive.Receive())) != sz::kOk ||
      !archive) {
    Fail(kArchiveNoClassObject);
  }
  if (!file->Open(archive_path)) Fail(kArchiveCannotOpenFile);
  // A page may name any file, of terabytes or of zeros: some handlers read such a file to its
  // end before they refuse it (a tar reads a file of zeros as its end blocks). The library's own
  // look at the first bytes refuses what cannot begin an archive of the format without that.
  std::vector<std::uint8_t> head(kArchiveHeadSize);
  head.resize(file->ReadHead(head.data(), head.size()));
  if (!library_->HeadMayBeArchive(class_id, head.data(), head.size())) Fail(kArchiveNotAnArchive);
  if (!password.empty()) callback->SetPassword(Utf8ToLibraryWide(password));

  // The formats that look for their archive further into the file, as one behind the stub of a
  // self-extracting program, look no further than kArchiveStartSearch: without a bound they
  // read every byte of a file that holds none.
  const std::uint64_t max_start = kArchiveStartSearch;
  if (archive->Open(file.get(), &max_start, callback.get()) != sz::kOk) Fail(kArchiveNotAnArchive);
  return archive;
}

bool SevenZipArchiver::ExtractItems(sz::IInArchive* archive, std::int32_t index, const ArchiveProgress& progress,
                                    const std::string& output_folder, const std::string& password) {
  refused_items_.clear();
  mkdir(output_folder.c_str(), 0777);  // only the last level; an existing folder is fine

  ProgressRelay relay(progress);
  sz::ComPtr<ArchiveExtractCallback> callback(new ArchiveExtractCallback(*library_, &relay));
  callback->Init(archive, output_folder);
  if (!password.empty()) callback->SetPassword(Utf8ToLibraryWide(password));

  try {
    sz::HResult result = sz::kFail;
    if (index == -1) {
      relay.Run([&] { result = archive->Extract(nullptr, static_cast<std::uint32_t>(-1), 0, callback.get()); });
    } else {
      std::uint32_t count = 0;
      archive->GetNumberOfItems(&count);
      // Compared as unsigned, so every negative index is out of range too.
      const std::uint32_t one = static_cast<std::uint32_t>(index);
      if (one >= count) Fail(kArchiveIndexError);
      relay.Run([&] { result = archive->Extract(&one, 1, 0, callback.get()); });
    }
    refused_items_ = callback->refused_items();
    if (callback->wrong_password() || callback->damaged()) {
      callback->RemoveWritten();
      return false;
    }
    if (result != sz::kOk) Fail(kArchiveExtractError);
    if (!callback->CommitWritten()) Fail(kArchiveExtractError);
    return true;
  } catch (const Error&) {
    // Nothing of a failed extraction takes the place of what stood in the folder.
    callback->RemoveWritten();
    throw;
  } catch (...) {
    callback->RemoveWritten();
    Fail(index == -1 ? kArchiveUnexpectedExtractError : kArchiveIndexError);
  }
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder) {
  return Extract(archive_path, format, output_folder, -1, std::string(), ArchiveProgress());
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, const ArchiveProgress& progress) {
  return Extract(archive_path, format, output_folder, -1, std::string(), progress);
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, const std::string& password) {
  return Extract(archive_path, format, output_folder, -1, password, ArchiveProgress());
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, const std::string& password,
                               const ArchiveProgress& progress) {
  return Extract(archive_path, format, output_folder, -1, password, progress);
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, std::int32_t index) {
  return Extract(archive_path, format, output_folder, index, std::string(), ArchiveProgress());
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, std::int32_t index, const ArchiveProgress& progress) {
  return Extract(archive_path, format, output_folder, index, std::string(), progress);
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, std::int32_t index, const std::string& password) {
  return Extract(archive_path, format, output_folder, index, password, ArchiveProgress());
}

bool SevenZipArchiver::Extract(const std::string& archive_path, const std::string& format,
                               const std::string& output_folder, std::int32_t index, const std::string& password,
                               const ArchiveProgress& progress) {
  sz::ComPtr<sz::IInArchive> archive = OpenArchive(archive_path, password, format);
  return ExtractItems(archive.get(), index, progress, output_folder, password);
}

// ---- List and detect ----

std::vector<std::string> SevenZipArchiver::ListItems(const std::string& archive_path, const std::string& format,
                                                     const std::string& password) {
  return ReadItemPaths(archive_path, password, format);
}

std::vector<std::string> SevenZipArchiver::ReadItemPaths(const std::string& archive_path,
                                                         const std::string& password, const std::string& format) {
  sz::ComPtr<sz::IInArchive> archive = OpenArchive(archive_path, password, format);
  std::uint32_t count = 0;
  archive->GetNumberOfItems(&count);
  std::vector<std::string> paths;
  paths.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    sz::PropVariant value{};
    archive->GetProperty(i, sz::kpidPath, &value);
    if (value.vt == sz::kVtBstr && value.bstrVal) {
      paths.push_back(LibraryWideToUtf8(value.bstrVal));
    } else {
      paths.emplace_back();
    }
    library_->ClearVariant(&value);
  }
  return paths;
}

std::string SevenZipArchiver::DetectFormat(const std::string& archive_path) {
  return TryFormats(archive_path, std::string());
}

std::string SevenZipArchiver::TryFormats(const std::string& archive_path, const std::string& password) {
  for (const std::string& name : FormatNameList()) {
    try {
      OpenArchive(archive_path, password, name);
      return name;
    } catch (const ArchiveError& error) {
      if (error.text() != kArchiveNotAnArchive) throw;
    }
  }
  Fail(kArchiveUnsupportedFileFormat);
}

}  // namespace duvo3
