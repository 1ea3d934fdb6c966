// The input of a digest: the bytes of a text, or of the file a path names.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace duvo3 {

// Hands `consume` the text's bytes or, when `is_file`, the file's bytes in chunks. A missing
// file throws the digests' missing-file text; a file that cannot be read gives no bytes.
void ReadDigestInput(const std::string& text_or_path, bool is_file,
                     const std::function<void(const char* data, std::size_t size)>& consume);

}  // namespace duvo3
