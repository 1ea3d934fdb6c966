#include "windows/browser/popups.h"

#include <gtk/gtk.h>

#include "host/browser/browser_client.h"
#include "lib/base/app_values.h"
#include "lib/base/callback_guard.h"

namespace duvo3 {

namespace {

std::optional<PopupRequest>& Stash() {
  static std::optional<PopupRequest> stash;
  return stash;
}

// The popup the engine would have made: a browser of its own loading the URL, shown in a
// top-level window at the features' geometry.
void MakePopup(const PopupRequest& request) {
  BrowserOptions options;
  options.developerExtras = DevMode();
  std::shared_ptr<Browser> browser = Browser::Create(options, BrowserClientInstance());
  if (!browser) return;
  browser->ShowInOwnWindow(request);
  browser->LoadUrl(request.url);
}

}  // namespace

void StashPopup(const PopupRequest& request) { Stash() = request; }

void ClearPopupStash() { Stash().reset(); }

const std::optional<PopupRequest>& StashedPopup() {
  static const std::optional<PopupRequest> none;
  return Stash() && !Stash()->url.empty() ? Stash() : none;
}

bool CreateStashedPopup() {
  if (!StashedPopup()) return false;
  // Emptied first: the browser's first callbacks may already look at the stash.
  const PopupRequest request = *Stash();
  ClearPopupStash();
  MakePopup(request);
  return true;
}

std::optional<std::string> TakeStashedPopupUrl() {
  if (!StashedPopup()) return std::nullopt;
  std::string url = Stash()->url;
  ClearPopupStash();
  return url;
}

void RecordPagePopup(const std::string&, const std::string&, const std::string&) {}

bool AdoptPopupAsPage(const std::shared_ptr<Browser>&) { return false; }

}  // namespace duvo3
