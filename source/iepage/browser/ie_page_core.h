// IE pages in the browser process. An IE page is a page of kind "iepage" (BrowserPageHost): its own
// view over its window's view, laid out, shown, raised and changed like a page's (page_core.h),
// but made in the separate engine context, whose web processes are told that they serve IE
// views: they give documents window.external and none of the host objects. The IE pages'
// listeners live in the process's listener table under the IE page's address.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <span>
#include <string>

#include <json/json.h>

#include "engine/browser.h"
#include "windows/browser/page_core.h"
#include "windows/browser/page_host.h"
#include "windows/browser/win_host.h"

namespace duvo3 {

// The error script every completed navigation of an IE view runs in its top-level document:
// script errors of IE content are silenced.
inline constexpr const char* kIeErrorScript =
    "function fnOnError(){return true;}window.onerror=fnOnError;";

// The subfolder of the application's engine data folder that holds the IE views' own website
// data (cookies, cache).
inline constexpr const char* kIeDataSubfolder = "/ie";

// A message of an IE view's document (its window.external calls) goes to the host's router.
void RouteIeViewMessage(const std::shared_ptr<Browser>& browser, const ObjectMessage& message,
                        bool fromRenderer);

// Makes the separate context of IE views once: the application context's options with the
// data folder's kIeDataSubfolder and initialisation data that says "ieView": true; its
// cookies are kept between runs there. False when there is no application context.
bool EnsureIeContext();

// Makes the IE page `name` of the window: its view at the options' rectangle over the window's
// view (hidden when not visible, insensitive when not enabled), the BrowserPageHost of kind "iepage"
// in the window's IE pages (one already there of that name goes first), its record ("iepage",
// the parsed options with "type" 3, "name", "winName", "browserId") and its browser identity;
// then its url is loaded (LoadIePageUrl), after its cookie option was stored for that url.
// False for an empty name or option text, or when no view, or no shared state for it, can be
// made.
bool CreateIePageObject(BrowserWinHost& win, const std::string& name, const std::string& optionsText);
// Makes `browser`, a view of the separate context, the IE page `name` of the window: opens its
// shared state, then EnterPage with kIePage (its identity before its page loads, its BrowserPageHost
// in the window's IE pages, `record` as its "iepage" record, its view mounted). Loading is the
// caller's. Null, with nothing entered, when its shared state cannot be had
// (OpenSharedStateForNewBrowser): the caller lets the view go.
std::shared_ptr<BrowserPageHost> EnterIePage(BrowserWinHost& win, const std::string& name, Json::Value record,
                                      const PageOptions& options,
                                      const std::shared_ptr<Browser>& browser);
// Destroys the IE page's view and drops the page, its listeners and its record; true also for
// an IE page the window does not have, false only for an empty name.
bool RemoveIePageObject(BrowserWinHost& win, const std::string& name);

// Loads the url into the IE page by IeLoadOf, on behalf of `starter` (the host unless told):
// nothing, an application file (LoadIePageContent) or a navigation. A load that the starter may
// not have (BrowserClient::AppMayLoad) is refused, with a line in the host log.
void LoadIePageUrl(BrowserPageHost& page, const std::string& url,
                   const LoadStarter& starter = LoadStarter());
// Shows the application file that the application URL names, read as the application scheme
// serves it (ReadIePageContent), as the document of that URL; nothing when there is none.
void LoadIePageContent(BrowserPageHost& page, const std::string& url);

// The IE page's own property rules before the page's (ModifyPageProperty): "url" is loaded
// by LoadIePageUrl.
std::span<const PagePropertyRow> IePagePropertyRows();

// Binds the window's IE page operations (WinIePageOperations) and the "iepage" executor.
void InstallIePageOperations();

}  // namespace duvo3
