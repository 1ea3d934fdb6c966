// The application as the browser process holds it, beside the subscribers of its events
// (Listeners): the extra request headers of its application browser and the cross-origin
// white list.
//
// One per process (BrowserAppObject()); used on the main thread only.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>

#include "host/common/cross_origin_whitelist.h"

namespace duvo3 {

class BrowserAppState {
 public:
  // Null until set; an object of header name -> value once set.
  Json::Value& extraHeaders() { return extraHeaders_; }
  std::vector<CrossOriginEntry>& crossOriginWhitelist() { return whitelist_; }

 private:
  Json::Value extraHeaders_;
  std::vector<CrossOriginEntry> whitelist_;
};

BrowserAppState& BrowserAppObject();

}  // namespace duvo3
