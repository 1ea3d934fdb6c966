// Reading values from INI files with the Windows profile-string semantics: section and key
// names match without regard to case, values lose the blanks around them and one pair of
// matching quotes (" or '), and a value is cut to fit the caller's buffer.
//
// Paths are narrow (UTF-8) texts; "\\" is accepted as a separator. The file is read afresh on
// every call and never locked or written. Nothing here reports a failure: a missing file,
// section or key reads as the default.
#pragma once

#include <cstddef>
#include <string>

namespace duvo3 {

// Buffer size, in characters, of the profile reads that take no size of their own.
inline constexpr std::size_t kIniValueBufferChars = 1000;
// A buffer size that cuts no value, for callers that hand on the whole value.
inline constexpr std::size_t kIniWholeValue = static_cast<std::size_t>(-1);

// The value of `key` in `section`, or `fallback` (with its trailing blanks removed) when the
// file, section or key is missing. The result holds at most bufferChars - 1 characters, like
// a NUL-terminated buffer of bufferChars; a size of 0 gives the empty text.
std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback,
                         std::size_t bufferChars);

// ReadIniValue with the empty default and a buffer of kIniValueBufferChars.
std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key);

// The value read as an integer: `fallback` when the key is missing or its value is empty;
// otherwise an optional sign and the leading digits ("0x", "0o" and "0b" select base 16, 8
// and 2), so a value without leading digits gives 0. The number wraps at 32 bits.
int ReadIniInt(const std::string& path, const std::string& section, const std::string& key,
               int fallback);

}  // namespace duvo3
