// Who a browser is (the application, a window or a page), recorded by the host in the shared
// state before the browser's first load, and read by the web extension when its page is made.
//
// The record sits in the ReplyStore under the MD5 text of the browser id in decimal, the key
// popup pages use too: {"browserId", "name", "pname", "type"}.
#pragma once

#include <optional>
#include <string>

namespace duvo3 {

struct BrowserIdentity {
  int browserId = -1;
  std::string type;   // "app", "win" or "page"
  std::string name;
  std::string pname;  // for a page: its window
};

// The store key of a browser's identity: browser ids repeat across the running instances of
// an application, which share the store, so the key holds the host instance too.
std::string BrowserIdentityKey(int browserId);

// Needs the shared state to be open (OpenSharedState).
bool RecordBrowserIdentity(const BrowserIdentity& identity);
// The record stays in place: a web process that is started again for the same page reads it
// again.
std::optional<BrowserIdentity> ReadBrowserIdentity(int browserId);
void ForgetBrowserIdentity(int browserId);

}  // namespace duvo3
