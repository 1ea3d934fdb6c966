#include "lib/crypto/digest_input.h"

#include <cstdio>
#include <memory>

#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/text.h"
#include "lib/crypto/md5.h"

namespace duvo3 {
namespace {

constexpr std::size_t kFileChunk = 4096;

}  // namespace

bool ReadDigestInput(const std::string& text_or_path, bool is_file,
                     const std::function<void(const char* data, std::size_t size)>& consume) {
  if (!is_file) {
    consume(text_or_path.data(), text_or_path.size());
    return true;
  }
  if (!FileExists(text_or_path))
    throw Error(std::string(kMissingFilePrefix) + text_or_path + kMissingFileSuffix);
  const std::string disk_path = DiskPath(text_or_path);
  // Only a regular file is opened: the open of a FIFO would wait for a writer for ever.
  StdioFile file(OpenRegularStream(disk_path, "rb"));
  if (!file) return false;
  char chunk[kFileChunk];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) consume(chunk, got);
  return std::ferror(file.get()) == 0;
}

}  // namespace duvo3
