// What the files of the engine's browser share among themselves; nothing outside source/engine
// includes it.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/browser.h"
#include "engine/web_context.h"
#include "lib/script/gobject_ref.h"

namespace duvo3 {

// Every live browser, by id. The map keeps each browser alive until its view is destroyed,
// whoever else still holds it.
std::map<int, std::shared_ptr<Browser>>& LiveBrowsers();

// The browser a signal handler of its view was connected for.
inline std::shared_ptr<Browser> SharedFrom(gpointer self) {
  return static_cast<Browser*>(self)->shared_from_this();
}

inline std::string Text(const char* text) { return text != nullptr ? text : ""; }

// A URL as the engine writes it in its requests (its host lower-cased, an empty path as "/").
std::string EngineUrl(const std::string& url);

// The URL of a history entry as the engine asks to load it ("" for none).
std::string HistoryUrl(WebKitBackForwardListItem* item);

// Whether the host's load rule lets `starter` load `url` (always for the host itself).
bool LoadRuleLets(const std::string& url, const LoadStarter& starter);

// Notes the links dragged onto the view (browser_drops.cpp): the engine loads one that the page
// does not take itself in the page's main frame, as if the page had asked. TakeDroppedLink
// tells whether a navigation of `url` is such a load (once); a new document forgets the rest.
void WatchDroppedLinks(WebKitWebView* view);
bool TakeDroppedLink(WebKitWebView* view, const std::string& url);
void ForgetDroppedLinks(WebKitWebView* view);

// The host tracks the downloads of the context's views from now on (once per context).
void WatchDownloads(WebKitWebContext* context);

// The engine's navigation request and main-resource response as the host has them
// (browser_requests.cpp); the referrer header of a request, unset when it has none.
NavigationRequest NavigationOf(WebKitNavigationAction* action);
ResponseInfo ResponseOf(WebKitResponsePolicyDecision* decision);
std::optional<std::string> ReferrerOf(WebKitURIRequest* request);

// Settings of their own that read as `settings` do: every property and every feature
// (browser_settings.cpp).
GRef<WebKitSettings> CopyOfSettings(WebKitSettings* settings);
// A hidden page would have its timers slowed to about one run a second.
inline constexpr const char* kHiddenTimerThrottlingFeature = "HiddenPageDOMTimerThrottling";
// Turns the engine's feature of that identifier on or off in `settings`.
void SetFeature(WebKitSettings* settings, const char* identifier, bool enabled);
// What the context's views are made with: the settings, the policies a view takes at its
// making only, and the state each view holds of its own (a popup shares its opener's settings,
// not this).
void ApplyViewSettings(WebKitSettings* settings, const ViewSettings& views);
GRef<WebKitWebsitePolicies> WebsitePoliciesOf(const ViewSettings& views);
void ApplyViewState(WebKitWebView* view, const ViewSettings& views);
// The view settings of the context's views: the application's switches for its own context,
// the engine's own for any other.
const ViewSettings& ViewSettingsOf(WebKitWebContext* context);

}  // namespace duvo3
