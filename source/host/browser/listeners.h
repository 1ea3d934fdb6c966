// The events that page scripts subscribed to, in the host process, for every kind of object:
// for each object and event name the one browser and frame whose script registered last.
// The application is the object ObjectAddress::App() (kind "app", no name).
//
// Used on the main thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/messaging/object_kind.h"

namespace duvo3 {

struct Listener {
  int browserId = -1;         // -1: nobody listens
  std::uint64_t frameId = 0;  // 0: the main frame

  bool exists() const { return browserId != -1; }
  bool operator==(const Listener&) const = default;
};

// An object's subscriptions, by event name.
using ObjectListeners = std::vector<std::pair<std::string, Listener>>;

class ListenerTable {
 public:
  // Replaces an earlier subscriber of the object's event.
  void Set(const ObjectAddress& object, const std::string& event, int browserId,
           std::uint64_t frameId);
  // The subscriber, or an empty entry.
  Listener Find(const ObjectAddress& object, const std::string& event) const;
  // True when an entry went.
  bool Remove(const ObjectAddress& object, const std::string& event);
  // Drops every subscription to the object (it is gone).
  void RemoveObject(const ObjectAddress& object);
  // Drops every subscription that the browser's pages made, to any object (its pages are
  // gone).
  void RemoveBrowser(int browserId);
  // The object's subscriptions in event-name order.
  ObjectListeners ObjectEntries(const ObjectAddress& object) const;
  // The object's subscriptions become `entries`, the ones it had before go.
  void ReplaceObject(const ObjectAddress& object, const ObjectListeners& entries);
  void Clear() { entries_.clear(); }

 private:
  std::map<std::pair<ObjectAddress, std::string>, Listener> entries_;
};

// The table of this process.
ListenerTable& Listeners();

}  // namespace duvo3
