#include "host/renderer/api/listener_map.h"

namespace duvo3 {

void ListenerMap::Set(const Key& key, GRef<JSCValue> function) {
  entries_.insert_or_assign(key, std::move(function));
}

bool ListenerMap::Erase(const Key& key) { return entries_.erase(key) > 0; }

GRef<JSCValue> ListenerMap::Find(const Key& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? GRef<JSCValue>() : it->second;
}

void ListenerMap::EraseContext(JSCContext* context) {
  std::erase_if(entries_, [&](const auto& entry) {
    return jsc_value_get_context(entry.second.get()) == context;
  });
}

ListenerMap& ScriptListeners() {
  // Never destroyed, like the object cache: its functions must not be dropped after the engine.
  static auto* listeners = new ListenerMap;
  return *listeners;
}

}  // namespace duvo3
