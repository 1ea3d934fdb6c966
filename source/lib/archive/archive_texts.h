// The failure texts of the archive client and the package installer. Callers hand them on to
// scripts unchanged, so every byte counts (the misspelt "foramt" included).
#pragma once

#include "lib/base/error.h"

namespace duvo3 {

// How the archive client and the installer fail: with one of the texts below.
class ArchiveError : public Error {
 public:
  using Error::Error;
};

inline constexpr const char* kArchiveCannotLoadLibrary = "Can not load 7-zip library";
inline constexpr const char* kArchiveNoCreateObject = "Can not get CreateObject";
// The library was found but its object layout is not the one our declarations describe.
inline constexpr const char* kArchiveLibraryLayout =
    "Can not use 7-zip library: unsupported interface layout";
inline constexpr const char* kArchiveUnsupportedFormatName = "Unsupported foramt";
inline constexpr const char* kArchiveNoClassObject = "Can not get class object";
inline constexpr const char* kArchiveCannotFindFile = "Can't find file";
inline constexpr const char* kArchiveCannotCreateFile = "can't create archive file";
inline constexpr const char* kArchiveUpdateError = "Update Error";
inline constexpr const char* kArchiveSourceFilesFailed = "Error";
inline constexpr const char* kArchiveCannotOpenFile = "Can not open archive file";
inline constexpr const char* kArchiveNotAnArchive = "Can not open file as archive";
inline constexpr const char* kArchiveIndexError = "Zip index number error";
inline constexpr const char* kArchiveUnexpectedExtractError = "Extract error";
inline constexpr const char* kArchiveExtractError = "Extract Error";
inline constexpr const char* kArchiveUnsupportedFileFormat = "unsupported file format";
inline constexpr const char* kArchiveOutOfMemory = "out of memory";

// The file name given to an archive item that has no path.
inline constexpr const char* kArchiveNoPathItemName = "[Content]";
// The package's own white list, at the top of the package.
inline constexpr const char* kDvoWhiteListFileName = "dvowhitelist";

}  // namespace duvo3
