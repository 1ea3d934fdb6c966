/*
 * Counts each page's sends to the host and records, for each target page, the count at which the
 * host last answered a read of it; a read may go straight only while the two counts match.
 * IsLinkedRead checks a message that arrived through a link.
 */
#include "host/renderer/direct_reads.h"

#include "host/renderer/relay_rows.h"
#include "lib/messaging/object_kind.h"

namespace duvo3 {

// operator[] creates a page's marks on its first send.
void DirectReadRoutes::HostSent(int pageId) { ++pages_[pageId].hostSends; }

void DirectReadRoutes::HostAnsweredRead(int pageId, int target) {
  Marks& marks = pages_[pageId];
  marks.answeredAt[target] = marks.hostSends;
}

bool DirectReadRoutes::MayGoStraight(int pageId, int target) const {
  auto page = pages_.find(pageId);
  if (page == pages_.end()) return false;
  auto answered = page->second.answeredAt.find(target);
  // Example: the page has sent 5 messages and the host answered its read of the target at 5, so
  // the read goes straight; one more send makes 6 and the read goes through the host again.
  return answered != page->second.answeredAt.end() && answered->second == page->second.hostSends;
}

void DirectReadRoutes::ForgetPage(int pageId) {
  pages_.erase(pageId);
  // The page is also forgotten as a target in every other page's marks.
  for (auto& [id, marks] : pages_) marks.answeredAt.erase(pageId);
}

bool IsLinkedRead(int target, int caller, int frameBrowserId, const ObjectMessage& message) {
  if (frameBrowserId != target || message.sequence == 0) return false;
  if (message.name != kSourceMessage && message.name != kTextMessage) return false;
  const std::optional<ObjectAddress> address = message.Address();
  if (!address || (address->kind != ObjectKind::kWin && address->kind != ObjectKind::kPage)) return false;
  const Json::Value& waiting = message.Argument(0);
  return waiting.isInt() && waiting.asInt() == caller;
}

}  // namespace duvo3
