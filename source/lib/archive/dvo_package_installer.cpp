// Installation of a dvo package: a 7z archive of an application folder whose files are written
// encrypted into the application folder, except those its own white list names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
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

// How much of a file is read, encrypted and written at a time.
constexpr std::size_t kCopyChunk = 64 * 1024;

// Copies the regular file `source` into `out`, encrypted under the key unless `plain`, a part
// at a time. An empty file that is encrypted gets its one padding block, so that it is
// installed and decrypts back to nothing.
bool CopyInstalled(int source, int out, bool plain, const std::string& key) {
  BlowfishPartsEncryptor encryptor(plain ? std::string() : key);
  if (!plain && !encryptor.initialized()) return false;
  std::string buffer(kCopyChunk, '\0');
  for (;;) {
    const ssize_t got = read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    const std::size_t size = static_cast<std::size_t>(got);
    if (!WriteAll(out, plain ? std::string_view(buffer.data(), size) : encryptor.Add(buffer.data(), size))) {
      return false;
    }
  }
  return plain || WriteAll(out, encryptor.Finish());
}

// Writes the file as it is installed under a temporary name beside the target, which it takes
// with the others' once all of them were written; a file or a link that stands there is
// replaced then (a link itself, never written through), a read-only file as well. A plain file
// has the mode it came with in the package (an executable helper stays executable); an
// encrypted one, which only the host reads, keeps the mode of the file it replaces (a new
// file's where none stood).
bool StageFile(StagedFiles& staged, const std::string& source, const std::string& target, bool plain,
               const std::string& key) {
  const int in = OpenRegularFile(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (in < 0 || fstat(in, &info) != 0) {
    if (in >= 0) close(in);
    return false;
  }
  const mode_t mode = plain ? (info.st_mode & 0777) : ModeForReplacing(target);
  const int out = staged.Create(target);
  const bool written = out >= 0 && CopyInstalled(in, out, plain, key) && fchmod(out, mode) == 0;
  close(in);
  return out >= 0 && close(out) == 0 && written;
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
  // when all of the package was written, so a failure while writing (a full disk) leaves the
  // application as it was installed before. A rename that fails once the names are being
  // taken leaves the files renamed before it installed (StagedFiles::Commit).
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
    if (!StageFile(staged, folder + "/" + name, target_dir + "/" + name, plain, cipher_key)) {
      all_done = false;
      if (failed_files) failed_files->push_back(relative);
    }
  }
  return all_done && staged.Commit();
}

}  // namespace duvo3
