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

void ReadDigestInput(const std::string& text_or_path, bool is_file,
                     const std::function<void(const char* data, std::size_t size)>& consume) {
  if (!is_file) {
    consume(text_or_path.data(), text_or_path.size());
    return;
  }
  if (!FileExists(text_or_path))
    throw Error(std::string(kMissingFilePrefix) + text_or_path + kMissingFileSuffix);
  const std::string disk_path = DiskPath(text_or_path);
  // A FIFO, a device or a folder counts as a file of no bytes, as one that cannot be read.
  StdioFile file(OpenRegularStream(disk_path, "rb"));
  if (!file) return;
  char chunk[kFileChunk];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) consume(chunk, got);
}

}  // namespace duvo3
