// What a process knows of the application beside its object maps: the shared values that its
// pages stored.
#pragma once

#include "host/renderer/api/custom_object_store.h"

namespace duvo3 {

class AppState {
 public:
  CustomObjectStore& customObjects() { return customObjects_; }

 private:
  CustomObjectStore customObjects_;
};

}  // namespace duvo3
