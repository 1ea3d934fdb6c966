// New windows that IE pages open (a script's window.open, a link with a target). The engine
// asks the IE view for a view related to its own, so that the opener's window.open gets the new
// window; what that view becomes depends on the opener IE page:
// - without a listener of "OnEvaluateNewWindow": an IE popup dialog (ie_popup_dialog.h);
// - with one: a hidden temporary IE page of the opener's window at the opener's rectangle,
//   named kTempIePagePrefix + 32 upper-case hexadecimal digits, recorded, and named by the
//   shared text TempIePageKey (ie_page_events.h). Every navigation of it while it waits,
//   its target first, is reported to the opener's listener as "OnEvaluateNewWindow" [URL, "",
//   ""]; the listener's answer false comes back as "Continue_OnEvaluateNewWindow"
//   (ContinueNewWindow shows the page), any other answer drops the page (the render process
//   asks for its removal, which decides it: ForgetRemovedTempIePage).
// A decided temporary page is no longer named by that text: it never reports again, and
// a later replayed navigation never drops it. A temporary page still undecided when the next
// one is made is dropped with its view and record.
//
// Used on the main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/browser.h"
#include "windows/browser/page_host.h"

namespace duvo3 {

inline constexpr const char* kTempIePagePrefix = "ie_pw_";

// Whether the engine may make a view for a new window of the IE view `opener`: false when the
// opener is no IE page of a live window (its window has gone), so the opener's window.open
// gets null.
bool AllowIeNewWindow(const Browser& opener);

// The engine made `popup` for a new window of the IE view `opener` (after AllowIeNewWindow), as
// `request` asked: it becomes a popup dialog or, while the opener IE page has a listener of
// "OnEvaluateNewWindow", the temporary IE page; the temporary page still undecided is dropped
// first.
void PlaceIeNewWindow(const Browser& opener, const std::shared_ptr<Browser>& popup,
                      const PopupRequest& request);

// A navigation of an IE view: when the view is the temporary page waiting for its decision,
// its URL goes to the opener's listener of "OnEvaluateNewWindow", and who asked for it is kept:
// the document that asked for the new window for its first navigation (the one its creation
// asked for), the page's own document for any later one. The navigation goes on.
void EvaluateTempIePageNavigation(const Browser& browser, const NavigationRequest& request);

// The opener's listener accepted the new window of `url`: the temporary page waiting for its
// decision, when it is in the opener's window, is shown and enabled at its rectangle (the
// opener's), anchored on all four sides; it is decided, and the opener's listener of
// "OnNewWindow2" gets [url, its name without kTempIePagePrefix]. Who asked for the URL is kept
// for the IE page that the listener may name to show it (NewIeWindowStarter).
void ContinueNewWindow(BrowserPageHost& opener, const std::string& url);

// Who asked for the accepted new window of `url` (the latest of that URL); an unknown document
// when no accepted new window had it.
LoadStarter NewIeWindowStarter(const std::string& url);

// The IE page `name` is being removed: when it is the temporary page waiting for its decision,
// it is decided and no longer named.
void ForgetRemovedTempIePage(const std::string& name);

}  // namespace duvo3
