/*
 * Implements ListenerTable as an ordered map keyed by object address and event name, so one
 * object's subscriptions sit together and ObjectEntries can scan them as one contiguous range.
 * Listeners() hands out the single table kept in the browser process state.
 */
#include "host/browser/listeners.h"

#include "host/browser/browser_process.h"

namespace duvo3 {

void ListenerTable::Set(const ObjectAddress& object, const std::string& event, int browserId,
                        std::uint64_t frameId) {
  // operator[] inserts or overwrites, so the last subscriber of an event wins.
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

void ListenerTable::RemoveBrowser(int browserId) {
  // Matches on the listener's browser, not the object, so that browser's entries for every object
  // go.
  std::erase_if(entries_, [&](const auto& entry) { return entry.second.browserId == browserId; });
}

ObjectListeners ListenerTable::ObjectEntries(const ObjectAddress& object) const {
  ObjectListeners entries;
  // The map is ordered by object first, so the object's entries are one run in name order.
  for (auto entry = entries_.lower_bound({object, std::string()});
       entry != entries_.end() && entry->first.first == object; ++entry) {
    entries.emplace_back(entry->first.second, entry->second);
  }
  return entries;
}

void ListenerTable::ReplaceObject(const ObjectAddress& object, const ObjectListeners& entries) {
  // Removing first means events missing from entries lose their subscriptions instead of keeping
  // the old ones.
  RemoveObject(object);
  for (const auto& [event, listener] : entries) entries_[{object, event}] = listener;
}

ListenerTable& Listeners() {
  return BrowserProcess().listeners;
}

}  // namespace duvo3
