// The script functions that addListener registered, shared by every kind of object of the
// render process.
//
// Keys are (object name, event name) for the application, windows, pages and IE pages, and
// (object name, object name + "_" + event name) for trays and transfer tasks. Because all
// kinds share the one map, an application and a page of the same name that register the same
// event share one entry; the last registration wins.
//
// Used only on the render process's main thread; no lock.
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "lib/script/gobject_ref.h"

namespace duvo3 {

class ListenerMap {
 public:
  using Key = std::pair<std::string, std::string>;

  // Inserts or replaces the entry.
  void Set(const Key& key, GRef<JSCValue> function);
  // True when an entry went.
  bool Erase(const Key& key);
  // The function, or empty.
  GRef<JSCValue> Find(const Key& key) const;
  bool Empty() const { return entries_.empty(); }
  std::size_t Size() const { return entries_.size(); }
  // Drops the functions made in a context: a kept function keeps its whole document alive,
  // so the owner of the process's contexts calls this when a document goes.
  void EraseContext(JSCContext* context);
  void Clear() { entries_.clear(); }

 private:
  std::map<Key, GRef<JSCValue>> entries_;
};

// The listener map of this process.
ListenerMap& ScriptListeners();

// The key of an event of an object whose events are named after the object (trays, tasks).
inline ListenerMap::Key OwnNamedListenerKey(const std::string& objectName, const std::string& event) {
  return {objectName, objectName + "_" + event};
}

}  // namespace duvo3
