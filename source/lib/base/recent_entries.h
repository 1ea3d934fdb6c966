// The latest values told for a few keys: what a host keeps of the navigations, reports and
// forms it may be asked about later, bounded so that a page cannot make it grow.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace duvo3 {

// A value told again for its key replaces the one before; past `capacity` keys, the key told
// longest ago is forgotten. A capacity of 0 keeps nothing.
template <typename Key, typename Value>
class RecentEntries {
 public:
  explicit RecentEntries(std::size_t capacity) : capacity_(capacity) {}

  void Put(Key key, Value value) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
    if (capacity_ == 0) return;
    if (entries_.size() >= capacity_) entries_.pop_front();
    entries_.emplace_back(std::move(key), std::move(value));
  }

  // The value of `key`; null when none is kept.
  const Value* Find(const Key& key) const {
    for (const auto& entry : entries_) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }

 private:
  std::size_t capacity_;
  std::deque<std::pair<Key, Value>> entries_;
};

}  // namespace duvo3
