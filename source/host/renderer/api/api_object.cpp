#include "host/renderer/api/api_object.h"

namespace duvo3 {

std::string FailedToGetText(const std::string& kind) { return "failed to get " + kind + "."; }

}  // namespace duvo3
