/*
 * Parses INI text into sections of key entries in file order and looks values up by section and
 * key, ignoring case. Raw bytes are first turned into UTF-8 from UTF-16LE, BOM-marked UTF-8 or
 * plain UTF-8; then each line is classified by ClassifyIniLine, the same rule the writer uses.
 * Lookup stops at the first section of the wanted name.
 */
#include "platform/ini/ini_document.h"

#include <glib.h>

#include <memory>

#include "lib/script/gchar_ptr.h"
#include "platform/names/names_equal.h"

namespace duvo3 {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string StripBlanks(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string ValidUtf8(const char* data, gssize length) {
  GCharPtr valid(g_utf8_make_valid(data, length));
  return valid ? std::string(valid.get()) : std::string();
}

// Windows reads a profile file as UTF-16 when it carries that byte-order mark; every other
// file is in the narrow code page, which is UTF-8 here.
std::string DecodeFileText(const std::string& text) {
  // Bytes FF FE mark UTF-16LE; units are built low byte first, and an odd last byte is dropped
  // because the loop needs two bytes per unit.
  if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
      static_cast<unsigned char>(text[1]) == 0xFE) {
    std::u16string units;
    for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                            (static_cast<unsigned char>(text[i + 1]) << 8)));
    }
    // Unpaired surrogates would make the conversion fail as a whole; replace them first.
    for (std::size_t i = 0; i < units.size(); ++i) {
      char16_t u = units[i];
      bool high = u >= 0xD800 && u <= 0xDBFF;
      bool low = u >= 0xDC00 && u <= 0xDFFF;
      // A high surrogate followed by a low one is a valid pair and both are skipped. Any other
      // surrogate, such as D800 at the end or DC00 alone, becomes FFFD.
      if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        units[i] = 0xFFFD;
      }
    }
    GCharPtr utf8(g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()),
                                  static_cast<glong>(units.size()), nullptr, nullptr, nullptr));
    return utf8 ? std::string(utf8.get()) : std::string();
  }
  // The UTF-8 mark EF BB BF is skipped; both branches replace invalid bytes rather than failing.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return ValidUtf8(text.data() + 3, static_cast<gssize>(text.size() - 3));
  }
  return ValidUtf8(text.data(), static_cast<gssize>(text.size()));
}

}  // namespace

IniLine ClassifyIniLine(std::string_view rawLine) {
  IniLine result;
  std::string line = StripBlanks(std::string(rawLine));
  if (line.empty() || line[0] == ';') return result;
  if (line[0] == '[') {
    // The last "]" closes the header, so "[a]b]" names section "a]b". A "[" without any "]" falls
    // through and is read as a key line.
    std::size_t close = line.rfind(']');
    if (close != std::string::npos) {
      result.kind = IniLine::Kind::kSection;
      result.name = StripBlanks(line.substr(1, close - 1));
      return result;
    }
  }
  result.kind = IniLine::Kind::kKey;
  std::size_t eq = line.find('=');
  // A bare name has no value, which Find reports as not found; "=v" gives a key with the empty
  // name.
  if (eq == std::string::npos) {
    result.name = line;
  } else {
    result.name = StripBlanks(line.substr(0, eq));
    result.value = StripBlanks(line.substr(eq + 1));
  }
  return result;
}

IniDocument IniDocument::Parse(const std::string& rawText) {
  IniDocument doc;
  std::string text = DecodeFileText(rawText);
  Section* current = nullptr;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR and LF each end a line, so CR LF leaves an empty line between them, which classifies as
    // other and is skipped.
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    IniLine line = ClassifyIniLine(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.kind == IniLine::Kind::kSection) {
      doc.sections_.push_back(Section{std::move(line.name), {}});
      current = &doc.sections_.back();
    } else if (line.kind == IniLine::Kind::kKey && current != nullptr) {
      // Lines before the first section header belong to no section and cannot be read.
      current->entries.push_back(Entry{std::move(line.name), std::move(line.value)});
    }
  }
  return doc;
}

std::optional<std::string> IniDocument::Find(const std::string& section,
                                             const std::string& key) const {
  std::string wantedSection = StripBlanks(section);
  std::string wantedKey = StripBlanks(key);
  for (const Section& s : sections_) {
    if (!NamesEqualIgnoringCase(s.name, wantedSection)) continue;
    for (const Entry& e : s.entries) {
      if (NamesEqualIgnoringCase(e.key, wantedKey)) return e.value;
    }
    // A later section of the same name is never searched, even when it has the key.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace duvo3
