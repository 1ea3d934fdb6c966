/*
 * Maps (context, kind, name) tuples to script values in one ordered map, whose single process
 * instance ScriptObjectCache gives. Find, Insert and the three-part Erase go by the full key,
 * while the kind-and-name Erase and EraseContext scan every entry.
 */
#include "host/renderer/api/js_object_cache.h"

#include <utility>

namespace duvo3 {

GRef<JSCValue> JsObjectCache::Find(JSCContext* context, const std::string& kind,
                                   const std::string& name) const {
  auto it = entries_.find(Key(context, kind, name));
  // A miss returns a default GRef, which callers test as empty.
  return it == entries_.end() ? GRef<JSCValue>() : it->second;
}

void JsObjectCache::Insert(JSCContext* context, const std::string& kind, const std::string& name,
                           GRef<JSCValue> object) {
  // emplace leaves an existing key untouched, so the first object stored for a key stays until it
  // is erased.
  entries_.emplace(Key(context, kind, name), std::move(object));
}

void JsObjectCache::Erase(const std::string& kind, const std::string& name) {
  std::erase_if(entries_, [&](const auto& entry) {
    return std::get<1>(entry.first) == kind && std::get<2>(entry.first) == name;
  });
}

void JsObjectCache::Erase(JSCContext* context, const std::string& kind, const std::string& name) {
  entries_.erase(Key(context, kind, name));
}

void JsObjectCache::EraseContext(JSCContext* context) {
  std::erase_if(entries_, [&](const auto& entry) { return std::get<0>(entry.first) == context; });
}

void JsObjectCache::Clear() { entries_.clear(); }

JsObjectCache& ScriptObjectCache() {
  // Never destroyed: at exit the engine may already be gone, and dropping script values then
  // would touch freed contexts.
  static auto* cache = new JsObjectCache;
  return *cache;
}

}  // namespace duvo3
