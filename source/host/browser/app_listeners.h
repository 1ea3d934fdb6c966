// The application events that page scripts subscribed to, in the host process: for each event
// name the one browser and frame whose script registered last.
//
// Used on the main thread only; no lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace duvo3 {

struct AppListener {
  int browserId = -1;         // -1: nobody listens
  std::uint64_t frameId = 0;  // 0: the main frame
  int flag = 0;

  bool exists() const { return browserId != -1; }
};

class AppListenerTable {
 public:
  // Replaces an earlier subscriber of the event. Always true.
  bool SetListener(int browserId, std::uint64_t frameId, const std::string& eventName);
  // The subscriber, or an empty entry.
  AppListener FindListener(const std::string& eventName) const;
  // True when an entry went.
  bool RemoveListener(const std::string& eventName);
  void Clear() { entries_.clear(); }

 private:
  std::map<std::string, AppListener> entries_;
};

// The table of this process.
AppListenerTable& AppListeners();

}  // namespace duvo3
