#include "lib/base/text.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <locale>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/base/error.h"

namespace duvo3 {

namespace {

std::string FormatLocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[64] = {};
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }

constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes UTF-8, handing each code point to `emit`; the code-page conversions stop at the
// first NUL, the plain codec keeps it. Any malformed sequence (bad lead byte, missing
// continuation, overlong form, surrogate, > U+10FFFF) yields one U+FFFD for the maximal
// invalid prefix, as the usual decoders do, and sets `malformed` when given.
enum class AtNul { kStop, kKeep };
template <typename Emit>
void DecodeUtf8(const char* text, std::size_t size, Emit emit, AtNul at_nul = AtNul::kStop,
                bool* malformed = nullptr) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t i = 0;
  while (i < size && (s[i] != 0 || at_nul == AtNul::kKeep)) {
    unsigned char c = s[i];
    if (c < 0x80) {
      emit(static_cast<char32_t>(c));
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1; cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2; cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3; cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      if (malformed) *malformed = true;
      emit(kReplacementChar);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      unsigned char b = j < size ? s[j] : 0;
      unsigned char min = k == 0 ? lo : 0x80;
      unsigned char max = k == 0 ? hi : 0xBF;
      if (b < min || b > max) { ok = false; break; }
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok) {
      emit(cp);
    } else {
      if (malformed) *malformed = true;
      emit(kReplacementChar);
    }
    i = j;
  }
}

// Writes the code point's UTF-8 (one to four bytes) at `to`; returns how many.
std::size_t WriteUtf8(char* to, char32_t cp) {
  if (cp < 0x80) {
    to[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    to[0] = static_cast<char>(0xC0 | (cp >> 6));
    to[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    to[0] = static_cast<char>(0xE0 | (cp >> 12));
    to[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    to[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  to[0] = static_cast<char>(0xF0 | (cp >> 18));
  to[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  to[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  to[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}


// One UTF-16 unit stored little-endian at `bytes` (any alignment).
char32_t UnitAt(const std::uint8_t* bytes, std::size_t index) {
  return static_cast<char32_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// How many units of a run of ASCII other than NUL `NarrowAscii` takes at a time.
#if defined(__SSE2__)
constexpr std::size_t kAsciiBlock = 16;
#else
constexpr std::size_t kAsciiBlock = 4;
#endif

// Whether the kAsciiBlock units at `bytes` are all ASCII other than NUL; then their low bytes
// go to `out`.
bool NarrowAscii(const std::uint8_t* bytes, char* out) {
#if defined(__SSE2__)
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_and_si128(_mm_or_si128(first, second), _mm_set1_epi16(static_cast<short>(0xFF80)));
  const __m128i nul = _mm_or_si128(_mm_cmpeq_epi16(first, zero), _mm_cmpeq_epi16(second, zero));
  if (_mm_movemask_epi8(_mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(high, zero), _mm_set1_epi16(-1)), nul)) != 0) {
    return false;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
  return true;
#else
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  // Any unit from 0x80 up, or a zero unit (its lane's top bit set by the borrow).
  if ((word & 0xFF80FF80FF80FF80ULL) != 0 ||
      ((word - 0x0001000100010001ULL) & ~word & 0x8000800080008000ULL) != 0) {
    return false;
  }
  for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(bytes[2 * k]);
  return true;
#endif
}

// Stored UTF-16 as UTF-8, appended, up to the first NUL unit: the count of units converted. An
// unpaired surrogate becomes U+FFFD. Runs of ASCII, by far the most common text, go over a
// block of units at a time.
std::size_t AppendStoredUtf16(std::string& out, const std::uint8_t* bytes, std::size_t units) {
  std::size_t at = out.size();
  // Every unit gives at least one byte (a surrogate pair four), so this much room is filled
  // unless a NUL comes first; each other character makes sure of its own.
  out.resize(at + units);
  const auto room = [&](std::size_t need) {
    if (out.size() - at < need) out.resize(std::max(out.size() + out.size() / 2, at + need));
  };
  std::size_t i = 0;
  while (i < units) {
    if (units - i >= kAsciiBlock && NarrowAscii(bytes + 2 * i, out.data() + at)) {
      i += kAsciiBlock;
      at += kAsciiBlock;
      continue;
    }
    char32_t u = UnitAt(bytes, i);
    if (u == 0) break;
    ++i;
    if (u < 0x80) {
      out[at++] = static_cast<char>(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      const char32_t next = i < units ? UnitAt(bytes, i) : 0;
      if (next >= 0xDC00 && next <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      } else {
        u = kReplacementChar;
      }
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      u = kReplacementChar;
    }
    room(units - i + 4);
    at += WriteUtf8(out.data() + at, u);
  }
  out.resize(at);
  return i;
}

// Encodes UTF-16 up to the first NUL as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* text, std::size_t size) {
  std::string out;
  if constexpr (std::endian::native == std::endian::little) {
    AppendStoredUtf16(out, reinterpret_cast<const std::uint8_t*>(text), size);
  } else {
    std::vector<std::uint8_t> stored;
    for (std::size_t i = 0; i < size && text[i] != 0; ++i) {
      stored.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
      stored.push_back(static_cast<std::uint8_t>(text[i] >> 8));
    }
    AppendStoredUtf16(out, stored.data(), stored.size() / 2);
  }
  return out;
}

// The end of the run of ASCII bytes of `text` that begins at `from`, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view text, std::size_t from) {
  std::size_t end = from;
  for (; end + 8 <= text.size(); end += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + end, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end;
}

}  // namespace

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  char bytes[4];
  out.append(bytes, WriteUtf8(bytes, cp));
}

// ---- UTF-8 codec ----

std::size_t AppendStoredUtf16AsUtf8(std::string& out, std::span<const std::uint8_t> bytes) {
  return AppendStoredUtf16(out, bytes.data(), bytes.size() / 2);
}

std::u32string Utf8ToCodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  DecodeUtf8(text.data(), text.size(), [&](char32_t cp) { out.push_back(cp); }, AtNul::kKeep);
  return out;
}

std::string CodePointsToUtf8(std::u32string_view points) {
  std::string out;
  out.reserve(points.size());
  for (char32_t cp : points) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    AppendUtf8(out, cp);
  }
  return out;
}


// The plain codec's walk (NULs kept): ASCII runs go to `ascii` whole and only the bytes
// between them are decoded, which keeps large texts (query results, file contents) from going
// a code point at a time. A malformed sequence ends at the first ASCII byte either way.
template <typename Ascii, typename Emit>
void DecodeUtf8Runs(std::string_view text, Ascii ascii, Emit emit, bool* malformed = nullptr) {
  const auto isAscii = [&](std::size_t i) { return static_cast<unsigned char>(text[i]) < 0x80; };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = AsciiRunEnd(text, i);
    ascii(text.substr(i, end - i));
    i = end;
    while (end < text.size() && !isAscii(end)) ++end;
    DecodeUtf8(text.data() + i, end - i, emit, AtNul::kKeep, malformed);
    i = end;
  }
}

std::string ShownText(std::string_view text, std::size_t bytes) {
  return std::string(text.substr(0, Utf8PrefixLength(text, bytes)));
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  // A character is at most four bytes: step back over three continuation bytes at the most
  // to the character's first byte, and cut before it only when the character would not end
  // before the cut. Malformed text (a run of stray continuation bytes) is cut where asked,
  // not emptied.
  std::size_t start = bytes;
  for (int step = 0; step < 3 && start > 0 &&
                     (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80;
       ++step) {
    --start;
  }
  const unsigned char lead = static_cast<unsigned char>(text[start]);
  if ((lead & 0xC0) == 0x80) return bytes;
  const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4 : 1;
  return start == bytes || start + length > bytes ? start : bytes;
}

bool IsWellFormedUtf8(std::string_view text) {
  bool malformed = false;
  DecodeUtf8Runs(text, [](std::string_view) {}, [](char32_t) {}, &malformed);
  return !malformed;
}

std::string RepairUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  DecodeUtf8Runs(text, [&](std::string_view run) { out.append(run); }, [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}

// ---- Time ----

std::uint64_t NowMillis() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// "%X" would follow LC_TIME once the toolkit sets the user's locale, so the time is spelled out.
std::string NowText() { return FormatLocalTime("%Y-%m-%d %H:%M:%S"); }

std::string TodayText() { return FormatLocalTime("%Y%m%d"); }

// ---- Trimming and case ----

std::string& Trim(std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return text;
  }
  std::size_t last = text.find_last_not_of(' ');
  text = text.substr(first, last - first + 1);
  return text;
}

std::string& ToUpper(std::string& text) {
  for (char& c : text) {
    if (IsAsciiLower(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string& ToLower(std::string& text) {
  for (char& c : text) {
    if (IsAsciiUpper(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ---- Splitting ----

std::vector<std::string> SplitByChar(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(delimiter, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::vector<std::string> SplitByAnyChar(const std::string& text, const std::string& separators) {
  std::vector<std::string> pieces;
  if (separators.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t cut = text.find_first_of(separators, start);
    if (cut == std::string::npos) {
      pieces.push_back(text.substr(start));
      break;
    }
    pieces.push_back(text.substr(start, cut - start));
    start = text.find_first_not_of(separators, cut);
    if (start == std::string::npos) break;
  }
  return pieces;
}

// ---- Code pages ----

std::u16string AnsiToWide(const std::string& text) {
  // A leading ASCII run (often the whole text) is widened in one go.
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] != 0 && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::u16string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(ascii));
  if (ascii == text.size() || text[ascii] == 0) return out;
  out.reserve(text.size());
  DecodeUtf8(text.data() + ascii, text.size() - ascii, [&](char32_t cp) { AppendUtf16(out, cp); });
  return out;
}

void AnsiToWide(const char* text, char16_t* buffer) {
  if (buffer == nullptr) return;
  if (text == nullptr) {
    buffer[0] = 0;
    return;
  }
  // A UTF-8 sequence never yields more UTF-16 units than it has bytes, so a buffer of
  // strlen + 1 units always holds the result.
  std::u16string wide = AnsiToWide(std::string(text));
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
  buffer[wide.size()] = 0;
}

std::string WideToAnsi(const std::u16string& text) { return EncodeUtf8(text.data(), text.size()); }

std::string WideToAnsi(const char16_t* text) {
  if (text == nullptr) return {};
  return EncodeUtf8(text, std::char_traits<char16_t>::length(text));
}

std::string NormalizeUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  DecodeUtf8(text.data(), text.size(), [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}

char* CopyToCharArray(const std::string& text) {
  std::size_t length = std::strlen(text.c_str());
  char* copy = new char[length + 1];
  std::memcpy(copy, text.c_str(), length + 1);
  return copy;
}

// ---- Replacing ----

std::string& ReplaceAll(std::string& text, const std::string& needle,
                        const std::string& replacement) {
  if (needle.empty()) return text;
  std::size_t pos = 0;
  while ((pos = text.find(needle, pos)) != std::string::npos) {
    text.replace(pos, needle.size(), replacement);
    pos += replacement.size();
  }
  return text;
}

// ---- Hexadecimal text ----

void BytesToHex(std::size_t count, const unsigned char* bytes, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  out[2 * count] = '\0';
}

void HexToBytes(const char* hex, unsigned char* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    unsigned value = 0;
    for (int k = 0; k < 2; ++k) {
      char c = hex[2 * i + k];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        break;
      }
      value = value * 16 + digit;
    }
    out[i] = static_cast<unsigned char>(value);
  }
}

// ---- JSON text ----

Json::Value ParseJsonText(const std::string& text) {
  try {
    if (!text.empty() && (text[0] == '{' || text[0] == '[')) {
      // One reader per thread, made once: a builder's settings are a JSON object read member
      // by member, which cost more than parsing a short message; a reader is not shared
      // between threads, and parse starts afresh each time.
      thread_local const std::unique_ptr<Json::CharReader> reader = [] {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
      }();
      Json::Value root;
      std::string errors;
      // A broken document is not reported: the caller gets what was read before the break.
      reader->parse(text.data(), text.data() + text.size(), &root, &errors);
      return root;
    }
    return Json::Value(text);
  } catch (...) {
    throw Error(kParseJsonError);
  }
}

namespace {

// The reader's report is "* Line 1, Column 12\n  Missing ...\n" per error, sometimes with a
// "See Line ..., Column ... for detail." line: one log line reads better.
std::string OneLineReport(const std::string& report) {
  std::string line;
  for (const std::string& piece : SplitByChar(report, '\n')) {
    if (piece.rfind("* ", 0) == 0) {
      if (!line.empty()) line += "; ";
      line += piece.substr(2);
    } else if (piece.rfind("  ", 0) == 0) {
      line += ": " + piece.substr(2);
    } else if (!piece.empty()) {
      line += " (" + piece + ")";
    }
  }
  return line;
}

// The place and kind of the first thing in `text`, a document the reader has accepted, that
// JSON does not allow, or "" when there is none. Even in its strict mode the reader lets a
// comment after a member or an element through, takes numbers such as 01, 1., +1 or a lone -,
// and keeps control characters inside a text as they are.
// Whether `token` is a number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?.
// A plain scan, since a document may hold a number of any length.
bool IsJsonNumber(std::string_view token) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

std::string WhatTheReaderLetThrough(const std::string& text) {
  int line = 1;
  std::size_t lineStart = 0;
  bool inString = false;
  const auto at = [&](std::size_t i, const char* what) {
    return "Line " + std::to_string(line) + ", Column " + std::to_string(i - lineStart + 1) +
           ": " + what;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      } else if (c < 0x20) {
        return at(i, "a control character inside a text, which JSON writes as an escape");
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '/') {
      return at(i, "a comment, which JSON does not allow");
    } else if (std::strchr("-+.0123456789", c) != nullptr) {
      const std::size_t end = text.find_first_not_of("+-.0123456789eE", i);
      const std::string_view token = std::string_view(text).substr(i, end - i);
      if (!IsJsonNumber(token)) return at(i, "a number JSON does not allow");
      i += token.size() - 1;
    }
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return {};
}

}  // namespace

bool ParseJsonObjectStrictly(const std::string& text, Json::Value& object, std::string& problem) {
  object = Json::Value();
  problem.clear();
  if (text.empty()) {
    problem = "empty text";
    return false;
  }
  if (text[0] != '{') {
    problem = text.rfind("\xEF\xBB\xBF", 0) == 0
                  ? "Line 1, Column 1: a byte order mark comes before the object's '{'"
                  : "Line 1, Column 1: a JSON object must begin here with '{'";
    return false;
  }
  static const Json::CharReaderBuilder builder = [] {
    Json::CharReaderBuilder strict;
    Json::CharReaderBuilder::strictMode(&strict.settings_);
    strict["rejectDupKeys"] = false;
    strict["skipBom"] = false;
    return strict;
  }();
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string report;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &object, &report)) {
      problem = WhatTheReaderLetThrough(text);
      if (problem.empty()) return true;
    } else {
      problem = OneLineReport(report);
    }
  } catch (const std::exception& e) {
    // Nesting deeper than the reader's stack limit.
    problem = e.what();
  }
  if (problem.empty()) problem = "not JSON";
  object = Json::Value();
  return false;
}

std::string CompactJson(const Json::Value& value) {
  // Made once per thread, as the reader above.
  thread_local const std::unique_ptr<Json::StreamWriter> writer = [] {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
  }();
  std::ostringstream out;
  writer->write(value, &out);
  return out.str();
}

std::string JsonToText(const Json::Value& value) {
  try {
    switch (value.type()) {
      case Json::objectValue:
      case Json::arrayValue:
        return CompactJson(value);
      case Json::intValue:
        if (value.isInt()) return std::to_string(value.asInt());
        return {};  // a 64-bit value
      case Json::realValue: {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << value.asDouble();
        return out.str();
      }
      case Json::stringValue:
        return value.asString();
      case Json::booleanValue:
        return value.asBool() ? "true" : "false";
      default:
        return {};
    }
  } catch (...) {
    throw Error(kJsonToTextError);
  }
}

std::string IntToText(std::int32_t n) { return std::to_string(n); }

}  // namespace duvo3
