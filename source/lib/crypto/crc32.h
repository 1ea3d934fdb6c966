// CRC-32 as ZIP and PNG use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace duvo3 {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t length);
std::uint32_t Crc32(const void* data, std::size_t length);

// Upper-case hexadecimal without leading zeros ("0" for no bytes) of the CRC of the text's
// bytes, or with `is_file` of the file it names. A missing file (or an empty path) throws the
// std::string "The file " + path + " does not exist."; a path that names no regular file that
// can be read whole (a folder, a FIFO, a device, a file this user may not read) gives "".
std::string Crc32Hex(const std::string& text_or_path, bool is_file);

}  // namespace duvo3
