// The host's client of the archive library: compress, extract, list and detect formats.
//
// One archiver serves one call: construction loads the library, one operation runs, destruction
// frees it. Every operation runs to its end before it returns and reports every failure by
// throwing an ArchiveError with one of the texts of archive_texts.h (what the folder listing
// throws passes through unchanged). Paths and passwords are UTF-8; the empty password means none.
// A progress function is called on the caller's thread only (see ProgressRelay).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/archive/archive_update_callback.h"
#include "lib/archive/com_ptr.h"
#include "lib/archive/progress_relay.h"
#include "lib/archive/seven_zip_library.h"

namespace duvo3 {

// Lists the item and every file and folder below it (folders before their content) as archive
// items named from the item's own name down. Throws kArchiveCannotFindFile, or the folder
// listing's text.
void CollectDirItems(const std::string& source_path, std::vector<ArchiveDirItem>& items);

// How far into a file an archive may start: self-extracting programs' stubs are far smaller.
inline constexpr std::uint64_t kArchiveStartSearch = std::uint64_t{8} << 20;

class SevenZipArchiver {
 public:
  // Loads the library from `library_folder` (the host's library folder) or the system. Throws.
  explicit SevenZipArchiver(const std::string& library_folder = std::string());
  // Loads the first of `library_candidates` that exists.
  explicit SevenZipArchiver(const std::vector<std::string>& library_candidates);
  ~SevenZipArchiver();

  // The archive is written beside `archive_path` and takes that name only when it was written
  // whole, replacing a file that stands there (which keeps its mode); on a failure that file
  // stays as it was. An archive without the source files that could not be opened (the failure
  // kArchiveSourceFilesFailed) takes the name only where no file stood.
  bool Compress(const std::string& archive_path, const std::string& format, const std::string& source_path);
  bool Compress(const std::string& archive_path, const std::string& format, const std::string& source_path,
                const ArchiveProgress& progress);
  bool Compress(const std::string& archive_path, const std::string& format, const std::string& source_path,
                const std::string& password);
  bool Compress(const std::string& archive_path, const std::string& format, const std::string& source_path,
                const std::string& password, const ArchiveProgress& progress);

  // Without an index every item is extracted; -1 also means every item. False when the password
  // does not fit the encrypted items: the files and folders the extraction wrote are removed.
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               const ArchiveProgress& progress);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               const std::string& password);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               const std::string& password, const ArchiveProgress& progress);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               std::int32_t index);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               std::int32_t index, const ArchiveProgress& progress);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               std::int32_t index, const std::string& password);
  bool Extract(const std::string& archive_path, const std::string& format, const std::string& output_folder,
               std::int32_t index, const std::string& password, const ArchiveProgress& progress);

  // The item paths in archive order ("" for an item without a path).
  std::vector<std::string> ListItems(const std::string& archive_path, const std::string& format,
                                     const std::string& password = std::string());

  // The first format name of FormatNameList that opens the file.
  std::string DetectFormat(const std::string& archive_path);
  std::string TryFormats(const std::string& archive_path, const std::string& password);

  // Unpacks a package and copies its files into `target_folder`: files that the package's own
  // white list names stay plain, all others are written encrypted with `cipher_key` (which is
  // also the package's password). Every file is written under a temporary name and the installed
  // files are replaced only when all were written, so a false answer leaves the target folder's
  // files as they were. False when the temporary folder cannot be made, when a file could not be
  // copied or encrypted (`failed_files`, optional, receives their relative paths) or when the
  // files cannot take their names (a folder stands at one). The package's masks are added to `process_white_list`, the list the
  // application scheme serves by. Texts of the archive client and the folder listing are thrown on.
  bool InstallDvoPackage(const std::string& package_path, const std::string& format,
                         const std::string& target_folder, const std::string& cipher_key,
                         std::vector<std::string>& process_white_list,
                         std::vector<std::string>* failed_files = nullptr);

  // The items refused by the last extraction because their paths would leave the output folder.
  const std::vector<std::string>& refused_items() const { return refused_items_; }

  // Internal steps, public for the package installer and tests.
  void WriteArchive(const std::string& archive_path, const std::string& format, const std::string& source_path,
                    const std::string& password, const ArchiveProgress& progress);
  sz::ComPtr<sz::IInArchive> OpenArchive(const std::string& archive_path, const std::string& password,
                                         const std::string& format);
  // False when the password does not fit the encrypted items; nothing written then stays.
  bool ExtractItems(sz::IInArchive* archive, std::int32_t index, const ArchiveProgress& progress,
                    const std::string& output_folder, const std::string& password);
  std::vector<std::string> ReadItemPaths(const std::string& archive_path, const std::string& password,
                                         const std::string& format);

 private:
  std::unique_ptr<sz::SevenZipLibrary> library_;
  std::vector<std::string> refused_items_;
};

}  // namespace duvo3
