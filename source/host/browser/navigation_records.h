// The method, headers and body of the last navigation each browser made, which its download
// events report. Kept per browser so that one page's form data never reaches another
// browser's download.
//
// Used on the main thread only; no lock.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/browser.h"

namespace duvo3 {

struct NavigationRecord {
  std::string method;
  std::multimap<std::string, std::string> headers;
  // The body of the last POST navigation; a later navigation of another method keeps it.
  PostBody postData;
};

class NavigationRecords {
 public:
  void Record(int browserId, const NavigationRequest& request);
  // An empty record for a browser that has not navigated.
  NavigationRecord Find(int browserId) const;
  void Forget(int browserId) { records_.erase(browserId); }
  void Clear() { records_.clear(); }

 private:
  std::map<int, NavigationRecord> records_;
};

NavigationRecords& LastNavigations();

}  // namespace duvo3
