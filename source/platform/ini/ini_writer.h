// Writing values into INI files with the Windows profile-string semantics: the first section
// of the name (without regard to case) is the one written, and in it the first line of the
// key; a missing file, section or key is made. Only the written line changes: every other
// line, comments and odd lines included, stays as it was. New lines end in CR LF.
//
// Paths are narrow (UTF-8) texts; "\\" is accepted as a separator.
#pragma once

#include <string>

namespace duvo3 {

// The file text with `key` in `section` set to `value`. A replaced line keeps its line break;
// a new key goes after the last key line of its section (or right under the header); a new
// section goes at the end.
std::string SetIniValue(const std::string& text, const std::string& section,
                        const std::string& key, const std::string& value);

// SetIniValue on the file, made when missing (its folder must exist). The file is locked
// (flock) while it is read and rewritten, so two writers never lose each other's values. A
// UTF-16 file (a UTF-16LE byte-order mark first) is changed as text and written back as UTF-16LE
// with its mark, every other line unit for unit. The new text goes to a new file that takes the
// old one's place (ReplaceFileContent), so a full disk leaves the old file whole. False when the
// file cannot be opened, read or written.
bool WriteIniString(const std::string& path, const std::string& section,
                    const std::string& key, const std::string& value);

}  // namespace duvo3
