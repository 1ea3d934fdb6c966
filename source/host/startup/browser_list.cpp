/*
 * Keeps the host's browser entries in the vector held by the BrowserProcess context. Adding
 * appends an entry without checking its id, and both lookup and removal act on the first entry
 * whose id matches, found through FirstWithId.
 */
#include "host/startup/browser_list.h"

#include <algorithm>

#include "host/browser/browser_process.h"

namespace duvo3 {

std::vector<BrowserEntry>& BrowserList() {
  return BrowserProcess().browser_list;
}

bool AddBrowserEntry(int browserId, const std::string& type, const std::string& name,
                     const std::string& pname) {
  // This always succeeds. A duplicate id stays hidden behind the earlier entry until that one is
  // removed.
  BrowserList().push_back(BrowserEntry{browserId, type, name, pname});
  return true;
}

namespace {
std::vector<BrowserEntry>::iterator FirstWithId(int browserId) {
  auto& list = BrowserList();
  return std::find_if(list.begin(), list.end(),
                      [browserId](const BrowserEntry& e) { return e.browserId == browserId; });
}
}  // namespace

BrowserEntry FindBrowserEntry(int browserId) {
  auto it = FirstWithId(browserId);
  return it == BrowserList().end() ? BrowserEntry{} : *it;
}

bool RemoveBrowserEntry(int browserId) {
  auto it = FirstWithId(browserId);
  if (it == BrowserList().end()) return false;
  // Only the first match is erased, so a later entry with the same id then becomes visible to
  // lookups.
  BrowserList().erase(it);
  return true;
}

}  // namespace duvo3
