// Placing archive items below an output folder without ever leaving it.
//
// Archives come from outside (packages named on the command line, files a script picks), so an
// item path is taken apart before it touches the disk: absolute paths and ".." parts are
// refused, and no existing symbolic link below the output folder is followed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace duvo3 {

// The parts of an item path ("/" and "\\" both separate; empty and "." parts are dropped);
// nullopt for an absolute path or one with a ".." part.
std::optional<std::vector<std::string>> SplitItemPath(const std::string& item_path);

enum class PlaceResult {
  kOk,
  kRefused,  // a symbolic link stands in the way
  kFailed,   // something else stands in the way, or the system refused
};

// Makes the folders folder/parts[0]/.../parts[count-1] that are missing. `folder` ends in "/".
// The folders this call made are appended to `made` when given.
PlaceResult MakeItemFolders(const std::string& folder, const std::vector<std::string>& parts, std::size_t count,
                            std::vector<std::string>* made = nullptr);

// Creates the file that is to become folder/parts... (its folders must exist) under a temporary
// name beside it, given in `temp_path`, readable by this user alone (CreateTempFileIn); renamed,
// it replaces a file or link that stands at the item's own name. Returns the descriptor, or -1 with the reason in `result` (a folder stands at
// the name, or the file cannot be made).
int CreateItemFile(const std::string& folder, const std::vector<std::string>& parts, PlaceResult& result,
                   std::string& temp_path);

// folder + the parts joined by "/".
std::string JoinItemPath(const std::string& folder, const std::vector<std::string>& parts);

}  // namespace duvo3
