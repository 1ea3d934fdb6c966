#include "host/renderer/api/v8_object_cache.h"

#include <utility>

namespace duvo3 {

GRef<JSCValue> V8ObjectCache::Find(JSCContext* context, const std::string& kind,
                                   const std::string& name) const {
  auto it = entries_.find(Key(context, kind, name));
  return it == entries_.end() ? GRef<JSCValue>() : it->second;
}

void V8ObjectCache::Insert(JSCContext* context, const std::string& kind, const std::string& name,
                           GRef<JSCValue> object) {
  entries_.emplace(Key(context, kind, name), std::move(object));
}

void V8ObjectCache::Erase(const std::string& kind, const std::string& name) {
  std::erase_if(entries_, [&](const auto& entry) {
    return std::get<1>(entry.first) == kind && std::get<2>(entry.first) == name;
  });
}

void V8ObjectCache::Erase(JSCContext* context, const std::string& kind, const std::string& name) {
  entries_.erase(Key(context, kind, name));
}

void V8ObjectCache::EraseContext(JSCContext* context) {
  std::erase_if(entries_, [&](const auto& entry) { return std::get<0>(entry.first) == context; });
}

void V8ObjectCache::Clear() { entries_.clear(); }

V8ObjectCache& ScriptObjectCache() {
  // Never destroyed: at exit the engine may already be gone, and dropping script values then
  // would touch freed contexts.
  static auto* cache = new V8ObjectCache;
  return *cache;
}

}  // namespace duvo3
