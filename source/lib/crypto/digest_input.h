// The input of a digest: the bytes of a text, or of the file a path names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace duvo3 {

// Hands `consume` the text's bytes or, when `is_file`, the file's bytes in chunks. A missing
// file throws the digests' missing-file text. False when the path names no regular file that
// can be read to its end (a folder, a FIFO or a device, which is never opened, a file this user
// may not read, a read that fails): the bytes handed over are not the file's then.
bool ReadDigestInput(const std::string& text_or_path, bool is_file,
                     const std::function<void(const char* data, std::size_t size)>& consume);

}  // namespace duvo3
