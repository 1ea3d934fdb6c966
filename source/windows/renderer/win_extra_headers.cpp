/*
 * Keeps one process-wide map from a window's or page's address to its header object. Setters store
 * or erase entries. PageRequestHeaders merges the window's entry with the page's.
 */
#include "windows/renderer/win_extra_headers.h"

#include <map>

namespace duvo3 {

namespace {

// Used only on the web process's main thread.
std::map<ObjectAddress, Json::Value>& Headers() {
  static std::map<ObjectAddress, Json::Value> headers;
  return headers;
}

// The third member of a window's address is left empty.
ObjectAddress WinAddress(const std::string& winName) { return {ObjectKind::kWin, winName, {}}; }

}  // namespace

void SetExtraHeaders(const ObjectAddress& address, const Json::Value& headers) {
  if (headers.isObject() && !headers.empty()) {
    // An empty object is erased as well, so a later read gives null rather than {}.
    Headers()[address] = headers;
  } else {
    Headers().erase(address);
  }
}

Json::Value ExtraHeaders(const ObjectAddress& address) {
  auto found = Headers().find(address);
  return found == Headers().end() ? Json::Value() : found->second;
}

void SetWinExtraHeaders(const std::string& winName, const Json::Value& headers) {
  SetExtraHeaders(WinAddress(winName), headers);
}

Json::Value WinExtraHeaders(const std::string& winName) { return ExtraHeaders(WinAddress(winName)); }

Json::Value PageRequestHeaders(const std::string& pageName, const std::string& winName) {
  // May be null. When the page has no headers of its own, this is returned as it is.
  Json::Value headers = WinExtraHeaders(winName);
  const Json::Value own = ExtraHeaders({ObjectKind::kPage, pageName, winName});
  if (!own.isObject()) return headers;
  // The page's value wins for a shared key. For example, window {A:1, B:2} and page {B:3} give
  // {A:1, B:3}.
  for (const std::string& key : own.getMemberNames()) headers[key] = own[key];
  return headers;
}

}  // namespace duvo3
