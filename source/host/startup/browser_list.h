// The browsers that the host process made, so that an engine callback can tell which object
// of the application a browser shows.
#pragma once

#include <string>
#include <vector>

#include "host/common/browser_types.h"

namespace duvo3 {

struct BrowserEntry {
  int browserId = -1;
  std::string type;   // "app", "win" or "page"
  std::string name;   // application object, window or page name
  std::string pname;  // for a page: its window's name
};

// Entries in the order they were added; ids are not unique, lookups see the first.
// Used on the host's main thread only, so it has no lock.
std::vector<BrowserEntry>& BrowserList();

bool AddBrowserEntry(int browserId, const std::string& type, const std::string& name,
                     const std::string& pname);

// A copy of the first entry with the id, or an empty entry (browserId -1).
BrowserEntry FindBrowserEntry(int browserId);

// Takes the first entry with the id out of the list; false when there is none.
bool RemoveBrowserEntry(int browserId);

}  // namespace duvo3
