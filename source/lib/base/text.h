// Text, time and code-page helpers shared by every part of the host.
//
// "ANSI" text is the platform's narrow encoding, which is UTF-8 here; wide text is UTF-16.
// All functions are free of shared state and may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <json/json.h>

namespace duvo3 {

// ---- Time ----

// Milliseconds since 1970-01-01 00:00 UTC.
std::uint64_t NowMillis();
// Local time as "YYYY-MM-DD HH:MM:SS".
std::string NowText();
// Local date as "YYYYMMDD".
std::string TodayText();

// ---- Trimming and case (in place; each returns its argument) ----

// Removes leading and trailing blanks (0x20 only).
std::string& Trim(std::string& text);
// ASCII letters only; bytes from 0x80 up stay.
std::string& ToUpper(std::string& text);
std::string& ToLower(std::string& text);

// ---- Splitting ----

// Line-reader split: every delimiter ends a piece; a non-empty rest is the last piece.
// "" -> {}, "," -> {""}, "a,,b," -> {"a", "", "b"}.
std::vector<std::string> SplitByChar(const std::string& text, char delimiter);
// Every character of `separators` separates; a run of them cuts once; no empty last piece.
// "" -> {""}, ",a,,b," -> {"", "a", "b"}; an empty separator text gives the whole text.
std::vector<std::string> SplitByAnyChar(const std::string& text, const std::string& separators);
// The name the page-side code uses for the same splitter.
inline std::vector<std::string> SplitByString(const std::string& text, const std::string& separators) {
  return SplitByAnyChar(text, separators);
}

// ---- UTF-8 codec (NULs are kept; each malformed sequence becomes one U+FFFD) ----

std::u32string Utf8ToCodePoints(std::string_view text);
// Surrogates and values above U+10FFFF become U+FFFD.
std::string CodePointsToUtf8(std::u32string_view points);
// Well-formed text stays byte for byte.
std::string RepairUtf8(std::string_view text);
// True when RepairUtf8 would give the text back unchanged.
bool IsWellFormedUtf8(std::string_view text);
// The length of the longest start of the text of at most `bytes` bytes that ends between two
// characters (a character cut there would leave a broken sequence).
std::size_t Utf8PrefixLength(std::string_view text, std::size_t bytes);

// What the screen shows of a page's text. The X server ends the client that sends a property
// longer than its largest request (a title of 16 MiB), and laying out a message of megabytes
// holds the main loop for minutes; no one reads that much in a title or a message box.
inline constexpr std::size_t kShownTitleBytes = 4096;
inline constexpr std::size_t kShownMessageBytes = 16384;
// The start of the text of at most `bytes` bytes, cut between two characters.
std::string ShownText(std::string_view text, std::size_t bytes);
// One code point, as it is (a surrogate too): appended as UTF-8 (one to four bytes), or as
// UTF-16 (a pair of units above U+FFFF).
void AppendUtf8(std::string& out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

// ---- UTF-16 stored as little-endian bytes (two a unit, at any alignment; an odd last byte is
// no unit), as files and the registry keep it ----

// Appends the units up to the first NUL unit (all of them when there is none) as UTF-8, an
// unpaired surrogate as U+FFFD: the count of units converted.
std::size_t AppendStoredUtf16AsUtf8(std::string& out, std::span<const std::uint8_t> bytes);

// ---- Code pages (a NUL inside the input ends the converted text) ----

std::u16string AnsiToWide(const std::string& text);
// Buffer form: `buffer` holds at least strlen(text) + 1 units; receives the text and its NUL.
void AnsiToWide(const char* text, char16_t* buffer);
std::string WideToAnsi(const std::u16string& text);
std::string WideToAnsi(const char16_t* text);
// The text up to its first NUL, invalid UTF-8 replaced by U+FFFD. The system's narrow code page
// is UTF-8 here, so this is all that converting between it and UTF-8, either way, comes to.
std::string NormalizeUtf8(const std::string& text);
// A new[]-allocated NUL-terminated copy of the text up to its first NUL; free with delete[].
char* CopyToCharArray(const std::string& text);

// ---- Replacing ----

// Replaces every occurrence of `needle`, never searching inserted text again.
// An empty needle leaves the text unchanged.
std::string& ReplaceAll(std::string& text, const std::string& needle, const std::string& replacement);

// ---- Hexadecimal text ----

// Writes 2 * count upper-case hex digits and a NUL into `out` (2 * count + 1 chars).
void BytesToHex(std::size_t count, const unsigned char* bytes, char* out);
// Reads `count` bytes from 2 * count characters. Only "0"-"9" and "A"-"F" are digits; a
// non-digit ends its pair, the byte keeping the value of the digits before it.
void HexToBytes(const char* hex, unsigned char* out, std::size_t count);

// ---- JSON text ----

// Texts starting with "{" or "[" are parsed leniently (a broken document keeps what was read);
// anything else becomes a JSON string. Throws an Error with kParseJsonError on internal failure.
Json::Value ParseJsonText(const std::string& text);
// Reads `text` as exactly one JSON object and nothing else: its "{" comes first (no blank or
// byte order mark before it, as ParseJsonText requires too), no comments, no trailing commas,
// no single quotes, nothing but blanks after its "}". A key given twice is still JSON: the last
// value wins. True with the object in `object`; false with what is wrong as one line, the
// reader's message after its place ("Line 1, Column 12: Missing ',' or '}' in object
// declaration"), in `problem`.
bool ParseJsonObjectStrictly(const std::string& text, Json::Value& object, std::string& problem);
// Compact JSON for objects and arrays, decimal ints, reals with 6 significant digits, strings
// as themselves, "true"/"false"; "" for null, unsigned and 64-bit values.
// Throws an Error with kJsonToTextError on internal failure.
std::string JsonToText(const Json::Value& value);
// The JSON text of any value, without indentation and with UTF-8 as it is (what JsonToText
// gives for objects and arrays). Throws what the writer throws.
std::string CompactJson(const Json::Value& value);

inline constexpr const char* kParseJsonError = "error to transform string into json";
inline constexpr const char* kJsonToTextError = "error to transform json into string";

// ---- Numbers ----

std::string IntToText(std::int32_t n);

}  // namespace duvo3
