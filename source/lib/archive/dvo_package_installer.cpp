// Installation of a dvo package: a 7z archive of an application folder whose files are written
// encrypted into the application folder, except those its own white list names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "lib/archive/archive_texts.h"
#include "lib/archive/private_temp_folder.h"
#include "lib/archive/seven_zip_archiver.h"
#include "lib/base/files.h"
#include "lib/base/staged_files.h"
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

// The whole content of the regular file at `path`; nullopt when it cannot be read whole.
std::optional<std::string> ReadSource(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string content = ReadFileText(path);
  if (content.size() != static_cast<std::size_t>(info.st_size)) return std::nullopt;
  return content;
}

// The file as it is installed: unchanged, or encrypted under the key. An empty file gets its one
// padding block, so that it is installed and decrypts back to nothing.
std::optional<std::string> InstalledContent(const std::string& source, bool plain, const std::string& key) {
  std::optional<std::string> content = ReadSource(source);
  if (!content || plain) return content;
  std::string cipher = BlowfishEncryptString(*content, key, false);
  if (cipher.empty()) return std::nullopt;
  return cipher;
}

// Writes the content under a temporary name beside the target, which it takes with the others'
// once all of them were written; a file or a link that stands there is replaced then (a link
// itself, never written through), a read-only file as well.
bool StageFile(StagedFiles& staged, const std::string& target, const std::string& content) {
  const mode_t mode = ModeForReplacing(target);
  const int fd = staged.Create(target);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, content) && fchmod(fd, mode) == 0;
  return close(fd) == 0 && written;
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

  // Every file is written under a temporary name first; the installed files are replaced only
  // when all of the package was written, so a failure half way (a full disk) leaves the
  // application as it was installed before.
  StagedFiles staged;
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
    const std::optional<std::string> content = InstalledContent(source, plain, cipher_key);
    if (!content || !StageFile(staged, destination, *content)) {
      all_done = false;
      if (failed_files) failed_files->push_back(relative);
    }
  }
  return all_done && staged.Commit();
}

}  // namespace duvo3
