#include "windows/browser/popups.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "host/browser/browser_client.h"
#include "host/common/app_registry.h"
#include "host/common/browser_identity.h"
#include "host/common/browser_types.h"
#include "host/common/shared_state.h"
#include "host/startup/browser_list.h"
#include "host/common/app_settings.h"
#include "host/browser/browser_process.h"
#include "lib/base/text.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_events.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_host.h"
#include "windows/common/page_options.h"

namespace duvo3 {

namespace {

std::optional<PopupRequest>& Stash() {
  static std::optional<PopupRequest> stash;
  return stash;
}

// The popup the engine would have made: a browser of its own loading the URL, shown in a
// top-level window at the features' geometry.
void MakePopup(const PopupRequest& request) {
  // A popup whose page may not load its URL is not made at all: no empty window stays.
  if (!BrowserClient::MayLoadFor(request.url, request.starter)) return;
  BrowserOptions options;
  options.developerExtras = ProcessSettings().dev_mode;
  std::shared_ptr<Browser> browser = Browser::Create(options, BrowserProcess().client);
  if (!browser) return;
  browser->ShowInOwnWindow(request);
  browser->LoadUrl(request.url, request.starter);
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

LoadStarter AdoptStashedPopup(std::string& url) {
  if (!url.empty() || !StashedPopup()) return LoadStarter();
  const PopupRequest popup = *Stash();
  ClearPopupStash();
  // A popup its page may not load is used up all the same: the window or page stays empty.
  if (!BrowserClient::MayLoadFor(popup.url, popup.starter)) return LoadStarter();
  url = popup.url;
  return popup.starter;
}

std::string PopupPageKey() { return std::string(kPopupPageKey) + "." + HostInstanceId(); }

void RecordPagePopup(const std::string& winName, const std::string& pageName,
                     const std::string& url) {
  Json::Value record(Json::objectValue);
  record["data"] = winName + kPopupPageSeparator + pageName + kPopupPageSeparator + url;
  ReplyStorePut(PopupPageKey(), record);
}

std::optional<PopupPageRecord> ReadPopupPageRecord(const Json::Value& data) {
  if (!data.isString()) return std::nullopt;
  const std::string text = data.asString();
  const std::string_view separator = kPopupPageSeparator;
  // The names may hold the separator too: the first cut that names a page of this process
  // wins, and the URL is whatever follows, separators and all.
  for (std::size_t win = text.find(separator); win != std::string::npos;
       win = text.find(separator, win + 1)) {
    const std::size_t pageStart = win + separator.size();
    for (std::size_t page = text.find(separator, pageStart); page != std::string::npos;
         page = text.find(separator, page + 1)) {
      PopupPageRecord record{text.substr(0, win), text.substr(pageStart, page - pageStart),
                             text.substr(page + separator.size())};
      if (FindPage(record.winName, record.pageName)) return record;
    }
  }
  return std::nullopt;
}

std::string NewPopupPageName(BrowserWinHost& win) {
  // The clock alone repeats within a millisecond: a name is never given twice by this
  // process, and one a page already holds (a script may choose any name) is skipped.
  static std::uint64_t last = 0;
  last = std::max(NowMillis(), last + 1);
  auto taken = [&](const std::string& name) {
    return win.pages().count(name) != 0 ||
           !RegistryGet(kRegistryKindPage, name, win.name()).isNull();
  };
  while (taken(kPopupPageNamePrefix + std::to_string(last))) ++last;
  return kPopupPageNamePrefix + std::to_string(last);
}

bool AdoptPopupAsPage(const std::shared_ptr<Browser>& browser) {
  // Taken whatever comes of it: a record belongs to the one popup made after it.
  const Json::Value data = ReplyStoreTake(PopupPageKey());
  if (!browser || browser->closed()) return false;
  const std::optional<PopupPageRecord> found = ReadPopupPageRecord(data);
  if (!found) return false;
  std::shared_ptr<BrowserWinHost> win = FindWin(found->winName);
  std::shared_ptr<BrowserPageHost> opener = FindPage(found->winName, found->pageName);
  if (!win || !opener) return false;
  // The popup takes the opener's geometry, anchors and flags.
  Json::Value record = RegistryGet(kRegistryKindPage, opener->name(), win->name());
  if (!record.isObject()) return false;

  const std::string name = NewPopupPageName(*win);
  record["name"] = name;
  record["url"] = found->url;
  Json::Value read = record;  // the parser writes its defaults back; the record stays as copied
  const PageOptions options = ParsePageOptions(read);
  EnterPage(*win, name, std::move(record), options, browser);
  SendPageAfterPopup(*opener, found->url, name);
  return true;
}

void InstallPopupPages() {
  for (const char* type : {kBrowserTypeApp, kBrowserTypeWin, kBrowserTypePage}) {
    BrowserClient::SetStepHandler(
        BrowserStep::kPopupCreated, type,
        [](const BrowserEntry&, const std::shared_ptr<Browser>& popup) { AdoptPopupAsPage(popup); });
  }
}

}  // namespace duvo3
