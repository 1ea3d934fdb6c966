// The script functions that addListener registered, shared by every kind of object of the
// render process, keyed by (object kind, object name, event name): the application's under
// (kApp, AppName, event), a tray's under (kTray, tray name, event), a task's under its kind
// and task id, and so on for every kind.
//
// Used only on the render process's main thread; no lock.
#pragma once

#include <jsc/jsc.h>

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

#include "lib/messaging/object_kind.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

struct ListenerKey {
  ObjectKind kind = ObjectKind::kApp;
  std::string name;
  std::string event;

  bool operator==(const ListenerKey&) const = default;
  bool operator<(const ListenerKey& other) const {
    return std::tie(kind, name, event) < std::tie(other.kind, other.name, other.event);
  }
};

class ListenerMap {
 public:
  using Key = ListenerKey;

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

}  // namespace duvo3
