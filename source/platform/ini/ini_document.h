// The parsed content of one INI file, looked up the way Windows profile functions do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvo3 {

// What one line of an INI file is to the profile functions. Reading and writing both go
// through this, so a line the writer changes is the line the reader finds.
struct IniLine {
  enum class Kind {
    kOther,    // blank, a ";" comment
    kSection,  // "[name]": name without its blanks
    kKey,      // "name=value" or a bare name: both without their blanks
  };
  Kind kind = Kind::kOther;
  std::string name;
  std::optional<std::string> value;  // for keys; nothing when the line has no "="
};

// The line without its line break.
IniLine ClassifyIniLine(std::string_view line);

class IniDocument {
 public:
  // Never fails: lines that are neither a section header nor a key are skipped.
  // Text that starts with a UTF-8 or UTF-16LE byte-order mark is decoded accordingly;
  // anything else is taken as UTF-8, with invalid bytes replaced by U+FFFD.
  static IniDocument Parse(const std::string& text);

  // The raw value of the key: blanks around it removed, quotes still on. Names are compared
  // without regard to case and to surrounding blanks; the first section of that name is
  // the one that counts, and in it the first line of that key. A line without "=" names a
  // key that has no value: nothing is found for it.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;

 private:
  struct Entry {
    std::string key;
    std::optional<std::string> value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };

  std::vector<Section> sections_;
};

}  // namespace duvo3
