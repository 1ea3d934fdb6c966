#include "host/browser/navigation_records.h"

namespace duvo3 {

inline constexpr const char* kPostMethod = "POST";

void NavigationRecords::Record(int browserId, const NavigationRequest& request) {
  NavigationRecord& record = records_[browserId];
  record.method = request.method;
  record.headers = request.headers;
  if (request.method == kPostMethod) record.postData = request.postData;
}

NavigationRecord NavigationRecords::Find(int browserId) const {
  auto found = records_.find(browserId);
  return found == records_.end() ? NavigationRecord{} : found->second;
}

NavigationRecords& LastNavigations() {
  static NavigationRecords records;
  return records;
}

}  // namespace duvo3
