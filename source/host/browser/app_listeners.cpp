/*
 * Maps each event name to the last browser and frame that subscribed; a lookup of an unknown name
 * returns a default entry whose browserId is -1.
 */
#include "host/browser/app_listeners.h"

namespace duvo3 {

bool AppListenerTable::SetListener(int browserId, std::uint64_t frameId,
                                   const std::string& eventName) {
  // Assignment overwrites any earlier subscriber of the same event, and flag is always reset to 0.
  entries_[eventName] = AppListener{browserId, frameId, 0};
  return true;
}

AppListener AppListenerTable::FindListener(const std::string& eventName) const {
  auto found = entries_.find(eventName);
  return found == entries_.end() ? AppListener{} : found->second;
}

bool AppListenerTable::RemoveListener(const std::string& eventName) {
  return entries_.erase(eventName) > 0;
}

AppListenerTable& AppListeners() {
  static AppListenerTable table;
  return table;
}

}  // namespace duvo3
