// Conversion between our narrow UTF-8 texts and the archive library's wide strings
// (wchar_t, 32 bits here, one code point each).
#pragma once

#include <string>

namespace duvo3 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring Utf8ToLibraryWide(const std::string& text);
// Code points that UTF-8 cannot carry (surrogates, values above U+10FFFF) become U+FFFD.
std::string LibraryWideToUtf8(const std::wstring& text);

}  // namespace duvo3
