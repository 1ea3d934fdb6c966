#include "host/browser/listeners.h"

namespace duvo3 {

void ListenerTable::Set(const ObjectAddress& object, const std::string& event, int browserId,
                        std::uint64_t frameId) {
  entries_[{object, event}] = Listener{browserId, frameId};
}

Listener ListenerTable::Find(const ObjectAddress& object, const std::string& event) const {
  auto found = entries_.find({object, event});
  return found == entries_.end() ? Listener{} : found->second;
}

bool ListenerTable::Remove(const ObjectAddress& object, const std::string& event) {
  return entries_.erase({object, event}) > 0;
}

void ListenerTable::RemoveObject(const ObjectAddress& object) {
  std::erase_if(entries_, [&](const auto& entry) { return entry.first.first == object; });
}

ListenerTable& Listeners() {
  static ListenerTable table;
  return table;
}

}  // namespace duvo3
