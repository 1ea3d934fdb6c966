// A map from name to one kind of native object, as the AppObject keeps one per kind.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <json/json.h>

#include "lib/base/text.h"

namespace duvo3 {

template <typename T>
class ObjectMap {
 public:
  // Keeps `object` under the name unless the name is taken; the older entry stays.
  void Insert(const std::string& name, std::shared_ptr<T> object) {
    entries_.emplace(name, std::move(object));
  }
  std::shared_ptr<T> Find(const std::string& name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : it->second;
  }
  bool Contains(const std::string& name) const { return entries_.count(name) > 0; }
  // True when an entry went.
  bool Erase(const std::string& name) { return entries_.erase(name) > 0; }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  const std::map<std::string, std::shared_ptr<T>>& entries() const { return entries_; }

  // The names in byte order as the compact JSON text of an array: "[]" when empty.
  std::string NamesText() const {
    Json::Value names(Json::arrayValue);
    for (const auto& entry : entries_) names.append(entry.first);
    return JsonToText(names);
  }

 private:
  std::map<std::string, std::shared_ptr<T>> entries_;
};

}  // namespace duvo3
