#include "windows/browser/page_events.h"

namespace duvo3 {

void SendPageAfterPopup(PageHost&, const std::string&, const std::string&) {}

}  // namespace duvo3
