/*
 * Converts between UTF-8 and wchar_t strings through a string of code points, one wchar_t per code
 * point.
 */
#include "lib/archive/wide_text.h"

#include <cstdint>

#include "lib/base/text.h"

namespace duvo3 {

std::wstring Utf8ToLibraryWide(const std::string& text) {
  std::u32string points = Utf8ToCodePoints(text);
  // Each code point is copied unchanged into one wchar_t.
  return std::wstring(points.begin(), points.end());
}

std::string LibraryWideToUtf8(const std::wstring& text) {
  std::u32string points;
  points.reserve(text.size());
  for (wchar_t unit : text) points.push_back(static_cast<char32_t>(static_cast<std::uint32_t>(unit)));
  return CodePointsToUtf8(points);
}

}  // namespace duvo3
