// The application as the browser process holds it, beside the subscribers of its events
// (Listeners): the extra request headers of its application browser and the cross-origin
// white list.
//
// One per process (BrowserAppObject()); used on the main thread only.
#pragma once

#include <string>
#include <vector>

#include <json/json.h>


namespace duvo3 {

// One entry of the engine's cross-origin white list.
struct CrossOriginEntry {
  std::string sourceOrigin;
  std::string targetProtocol;
  std::string targetDomain;
  bool allowSubdomains = false;

  bool operator==(const CrossOriginEntry&) const = default;
};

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
