/*
 * Reads single values from INI files with profile-string rules on top of IniDocument. Each call
 * parses the whole file anew and looks up the key. Matching quotes are then stripped, and the
 * result is either cut to a character budget or parsed as a 32-bit integer in base 10, 16, 8 or 2.
 */
#include "platform/ini/ini_reader.h"

#include <glib.h>

#include <cstdint>
#include <optional>

#include "lib/base/files.h"
#include "platform/ini/ini_document.h"

namespace duvo3 {
namespace {

std::string StripMatchingQuotes(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Keeps at most `maxChars` characters of a valid UTF-8 text, never splitting one.
std::string CutToChars(const std::string& text, std::size_t maxChars) {
  const char* start = text.c_str();
  const char* end = start + text.size();
  const char* p = start;
  // Steps whole characters, so "héllo" cut to 2 keeps "hé", three bytes; the clamp stops a pointer
  // stepped past the end.
  for (std::size_t n = 0; n < maxChars && p < end; ++n) p = g_utf8_next_char(p);
  if (p > end) p = end;
  return text.substr(0, static_cast<std::size_t>(p - start));
}

std::optional<std::string> FindValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
  // A file that cannot be read (or is no regular file) holds no values, as an empty one.
  return IniDocument::Parse(ReadFileText(path)).Find(section, key);
}

int ParseProfileInt(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  // A base prefix needs a character after the "0", so "0" alone stays decimal zero.
  if (i + 1 < text.size() && text[i] == '0') {
    char marker = text[i + 1];
    if (marker == 'x' || marker == 'X') base = 16;
    if (marker == 'o' || marker == 'O') base = 8;
    if (marker == 'b' || marker == 'B') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = g_ascii_xdigit_value(text[i]);
    // g_ascii_xdigit_value accepts hex letters, so a digit at or above the base ends the number:
    // "12abc" gives 12 and "0b102" gives 2.
    if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  // Negation and accumulation wrap modulo 2^32, and the cast gives back the signed value: "-5"
  // becomes 0xFFFFFFFB, read as -5.
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& fallback,
                         std::size_t bufferChars) {
  if (bufferChars == 0) return std::string();
  std::string result;
  if (std::optional<std::string> value = FindValue(path, section, key)) {
    result = StripMatchingQuotes(*value);
  } else {
    // A default is handed back without its trailing blanks, as the profile functions do.
    result = fallback;
    while (!result.empty() && result.back() == ' ') result.pop_back();
    g_autofree gchar* valid =
        g_utf8_make_valid(result.data(), static_cast<gssize>(result.size()));
    result = valid;
  }
  // With kIniWholeValue, bufferChars - 1 is still larger than any text, so nothing is cut.
  return CutToChars(result, bufferChars - 1);
}

std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key) {
  return ReadIniValue(path, section, key, std::string(), kIniValueBufferChars);
}

int ReadIniInt(const std::string& path, const std::string& section, const std::string& key,
               int fallback) {
  std::optional<std::string> value = FindValue(path, section, key);
  if (!value) return fallback;
  std::string text = StripMatchingQuotes(*value);
  // A value of just "" or '' is empty after stripping and so reads as the fallback, like a missing
  // key.
  if (text.empty()) return fallback;
  return ParseProfileInt(text);
}

}  // namespace duvo3
