// The script objects the host has built, one per script context, kind and instance name.
//
// Keyed by context as well as by (kind, name): an object belongs to the context that made it,
// and handing it to another context (a sub-frame, the next document of a frame) would give
// that context a stale object of a document that may be gone. So each context builds its own,
// and releasing a context drops only that context's objects.
//
// Used only on the render process's main thread; no lock.
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

class JsObjectCache {
 public:
  // The object kept for (context, kind, name), or empty.
  GRef<JSCValue> Find(JSCContext* context, const std::string& kind, const std::string& name) const;
  // Keeps `object`; an entry already present stays and the new object is not kept.
  void Insert(JSCContext* context, const std::string& kind, const std::string& name,
              GRef<JSCValue> object);
  // Drops (kind, name) in every context: the native object behind it has gone.
  void Erase(const std::string& kind, const std::string& name);
  // Drops (kind, name) of one context only.
  void Erase(JSCContext* context, const std::string& kind, const std::string& name);
  // Drops every object of a released context.
  void EraseContext(JSCContext* context);
  void Clear();
  std::size_t Size() const { return entries_.size(); }

 private:
  // A kept value holds a reference to its context, so the pointer cannot be reused by a new
  // context while an entry names it.
  using Key = std::tuple<JSCContext*, std::string, std::string>;
  std::map<Key, GRef<JSCValue>> entries_;
};

// The cache of this process.
JsObjectCache& ScriptObjectCache();

}  // namespace duvo3
