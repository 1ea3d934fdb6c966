#include "host/renderer/api/memory_release.h"

#include <string>

#include "host/common/peer_messaging.h"
#include "host/common/protocol/app_protocol.h"
#include "lib/base/joined_requests.h"
#include "lib/messaging/object_message.h"
#include "lib/messaging/request_schema.h"
#include "lib/script/idle_work.h"
#include "lib/sysinfo/processes.h"

namespace duvo3 {

bool TrimOncePerTurn() {
  static JoinedRequests turn;
  if (!turn.Join(0)) return false;
  TrimThisProcess();
  // A trim right after another finds nothing more to give back: until the loop has run what
  // waits, the calls join this one.
  RunWhenIdle("the turn's trim", [] { turn.Close(); });
  return true;
}

bool ReleaseApplicationMemory(int browserId) {
  if (!TrimOncePerTurn()) return true;
  const ObjectMessage message = ObjectMessage::ForApp(kReleaseMemoryMessage, false);
  CheckRequest(AppRequests(), message);
  return SendToPeerProcess(PeerProcess::kBrowser, false, browserId, message, kCallTimeout);
}

bool IsApplicationProcess(std::uint32_t processId, std::uint32_t hostProcessId, const char* procRoot) {
  if (hostProcessId == 0 || processId == 0) return false;
  if (processId == hostProcessId) return true;
  const long parent = ParentIdFromStat(std::string(procRoot) + "/" + std::to_string(processId) + "/stat");
  return parent > 0 && static_cast<std::uint32_t>(parent) == hostProcessId;
}

}  // namespace duvo3
