// Automatic start at log-in: an XDG autostart entry that starts this program for the
// application folder.
#pragma once

#include <string>

namespace duvo3 {

// $XDG_CONFIG_HOME/autostart/, or ~/.config/autostart/ (with a trailing "/").
std::string AutostartFolder();

// The entry's name becomes a file name: it must be non-empty and hold no "/" and no "..".
bool IsValidAutostartName(const std::string& name);

// The text of the .desktop file whose Exec starts `programPath` with "--app=" + appFolder.
std::string MakeAutostartEntry(const std::string& name, const std::string& programPath,
                               const std::string& appFolder);

// Writes AutostartFolder() + name + ".desktop", creating the folder. False when the name is
// refused or the file cannot be written.
bool WriteAutostartEntry(const std::string& name, const std::string& programPath,
                         const std::string& appFolder);

}  // namespace duvo3
