#include "windows/renderer/win_extra_headers.h"

#include <map>

namespace duvo3 {

namespace {

// Used only on the web process's main thread.
std::map<std::string, Json::Value>& Headers() {
  static std::map<std::string, Json::Value> headers;
  return headers;
}

}  // namespace

void SetWinExtraHeaders(const std::string& winName, const Json::Value& headers) {
  if (headers.isObject() && !headers.empty()) {
    Headers()[winName] = headers;
  } else {
    Headers().erase(winName);
  }
}

Json::Value WinExtraHeaders(const std::string& winName) {
  auto found = Headers().find(winName);
  return found == Headers().end() ? Json::Value() : found->second;
}

}  // namespace duvo3
