// Installation of a dvo package: a 7z archive of an application folder whose files are written
// encrypted into the application folder, except those its own white list names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "lib/archive/archive_texts.h"
#include "lib/archive/private_temp_folder.h"
#include "lib/archive/seven_zip_archiver.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/ciphers.h"

namespace duvo3 {
namespace {

std::string TempRootFolder() {
  if (const char* temp = std::getenv("temp"); temp && *temp) return temp;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) return tmpdir;
  return "/tmp";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Removes a file or link standing at the target, so that a read-only file is replaced and a
// link is never written through.
void ClearTarget(const std::string& target) {
  struct stat info;
  if (lstat(target.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) unlink(target.c_str());
}

bool CopyPlain(const std::string& source, const std::string& target) {
  ClearTarget(target);
  std::error_code error;
  return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error) &&
         !error;
}

bool EncryptInto(const std::string& key, const std::string& source, const std::string& target) {
  struct stat info;
  if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  ClearTarget(target);
  if (info.st_size > 0) return BlowfishEncryptFile(key, source, target, false);
  // The file function refuses an empty source; an empty file still gets its one padding block,
  // so that it is installed and decrypts back to nothing.
  const std::string cipher = BlowfishEncryptString(std::string(), key, false);
  if (cipher.empty()) return false;
  return WriteFileText(target, cipher, "1");
}

}  // namespace

bool SevenZipArchiver::InstallDvoPackage(const std::string& package_path, const std::string& format,
                                         const std::string& target_folder, const std::string& cipher_key,
                                         std::vector<std::string>& process_white_list,
                                         std::vector<std::string>* failed_files) {
  // A folder text holding NUL names no folder: the files would land in the one its text
  // before the NUL names.
  if (HoldsNul(target_folder)) return false;
  // The package's decrypted contents live here for the length of this installation only.
  PrivateTempFolder temp(JoinPath(TempRootFolder(), NewGuidText()));
  std::string target = target_folder;
  if (!target.empty() && (target.back() == '\\' || target.back() == '/')) target.pop_back();
  if (!temp.Create()) return false;

  {
    sz::ComPtr<sz::IInArchive> archive = OpenArchive(package_path, cipher_key, format);
    if (!ExtractItems(archive.get(), -1, ArchiveProgress(), temp.path(), cipher_key)) return false;
  }

  // This package's masks decide for this package's files only; the process-wide list gathers
  // them all for the application scheme.
  std::vector<std::string> masks;
  const std::string white_list = ReadFileText(temp.path() + "/" + kDvoWhiteListFileName);
  if (!white_list.empty()) {
    for (std::string mask : SplitByAnyChar(NormalizeUtf8(white_list), "\r\n")) {
      ReplaceAll(mask, "\\", "/");
      masks.push_back(mask);
      process_white_list.push_back(mask);
    }
  }
  for (std::string& mask : process_white_list) ReplaceAll(mask, "\\", "/");

  std::vector<std::vector<std::string>> listing;
  ListFilesRecursive(temp.path(), listing);

  bool all_done = true;
  for (const std::vector<std::string>& entry : listing) {
    const std::string& folder = entry[0];
    const std::string& name = entry[1];
    const std::string sub_folder = folder.substr(temp.path().size());  // "" or "/a/b"
    const std::string relative = sub_folder.empty() ? name : sub_folder.substr(1) + "/" + name;

    const std::string target_dir = target + sub_folder;
    std::error_code error;
    if (!std::filesystem::exists(target_dir, error)) std::filesystem::create_directories(target_dir, error);

    bool plain = false;
    for (const std::string& mask : masks) {
      if (MatchStarPattern(relative, mask)) {
        plain = true;
        break;
      }
    }
    const std::string source = folder + "/" + name;
    const std::string destination = target_dir + "/" + name;
    const bool done = plain ? CopyPlain(source, destination) : EncryptInto(cipher_key, source, destination);
    if (!done) {
      all_done = false;
      if (failed_files) failed_files->push_back(relative);
    }
  }
  return all_done;
}

}  // namespace duvo3
